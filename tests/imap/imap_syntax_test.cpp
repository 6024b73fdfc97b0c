/*
 * Exercises the pure helpers that build and read IMAP command text, with no server or session
 * behind them. One group turns names, flags and UIDs into command text and refuses what could
 * break out of a command line. The other decides what a sync fetches: a cursor is read from JSON,
 * its threshold is looked up by folder name and UIDVALIDITY, and that threshold or a page limit
 * picks from the UIDs the server listed. The number 120 appears in both the threshold and the
 * choice tests, so together they trace one sync.
 */
#include "mail/imap/imap_syntax.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pelmora::mail {
namespace {

// Both ends are included: range(41, 45) holds five UIDs. The size is unsigned arithmetic, so a
// last below first would wrap to a huge vector.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v(last - first + 1);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(ImapSyntax, QuotesEscapeOnlyQuoteAndBackslash) {
  EXPECT_EQ(imap_quote("INBOX"), "\"INBOX\"");
  EXPECT_EQ(imap_quote("pa\"ss\\word"), "\"pa\\\"ss\\\\word\"");
  EXPECT_EQ(imap_quote("Enviados/Año"), "\"Enviados/Año\"");  // no modified UTF-7
  EXPECT_EQ(imap_quote(""), "\"\"");
}

TEST(ImapSyntax, UidSetAndFlagList) {
  EXPECT_EQ(uid_set({}), "");
  EXPECT_EQ(uid_set({9, 4, 4}), "9,4,4");  // order and duplicates kept, no ranges
  EXPECT_EQ(flag_list({}), "()");
  EXPECT_EQ(flag_list({"\\Seen", "$Label1"}), "(\\Seen $Label1)");
}

TEST(ImapSyntax, FlagsMustBeAtoms) {
  struct Case {
    const char* flag;
    bool ok;
  } cases[] = {
      {"\\Seen", true},    {"\\Flagged", true}, {"$Forwarded", true}, {"Junk", true}, {"", false},
      {"\\", false},       {"a b", false},      {"(x", false},        {"x)", false},  {"\\Seen\r\nA2 LOGOUT", false},
      {"a\"b", false},     {"a*", false},       {"a%", false},        {"a]", false},  {"a{3}", false},
      {"\\\\Seen", false}, {"ñ", false}};
  // A flag goes into the command unquoted, so a line break inside one would end the command and
  // start a second, as the LOGOUT case tries.
  for (const auto& c : cases) EXPECT_EQ(is_flag_atom(c.flag), c.ok) << c.flag;
  EXPECT_FALSE(flags_problem({"\\Seen", "Work"}));
  auto problem = flags_problem({"\\Seen", "bad flag\r\n"});
  ASSERT_TRUE(problem);
  // CR and LF each become a space in the message, hence the two at its end.
  EXPECT_EQ(*problem, "la marca no sirve para IMAP: bad flag  ");
}

TEST(ImapSyntax, FolderNamesWithLineBreaksAreRefused) {
  EXPECT_FALSE(folder_name_problem("INBOX"));
  EXPECT_FALSE(folder_name_problem("Archivo \"viejo\" \\ 2024"));
  // The explicit length 3 keeps the NUL; built from the bare literal, the string would stop at
  // "a", a valid name.
  for (std::string bad :
       {std::string("a\rb"), std::string("a\nb"), std::string("x\r\nA9 DELETE INBOX"), std::string("a\0b", 3)}) {
    EXPECT_TRUE(folder_name_problem(bad)) << bad;
  }
}

TEST(ImapSyntax, ChunksOfAtMostTwenty) {
  auto chunks = uid_chunks(range(1, 45));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 20u);
  EXPECT_EQ(chunks[1].size(), 20u);
  EXPECT_EQ(chunks[2], range(41, 45));
  EXPECT_TRUE(uid_chunks({}).empty());
  // Exactly twenty leaves no empty second chunk.
  EXPECT_EQ(uid_chunks(range(1, 20)).size(), 1u);
}

TEST(ImapSyntax, ThresholdFromTheExactlyNamedCursor) {
  std::vector<FolderCursor> cursors = {{"Inbox", 7, 5}, {"INBOX", 7, 120}, {"INBOX", 7, 999}};
  EXPECT_EQ(sync_threshold(cursors, "INBOX", 7), 120u);  // first exact match
  EXPECT_EQ(sync_threshold(cursors, "INBOX", 8), 0u);    // UIDVALIDITY changed
  EXPECT_EQ(sync_threshold(cursors, "inbox", 7), 0u);    // case counts
  EXPECT_EQ(sync_threshold({}, "INBOX", 7), 0u);
}

TEST(ImapSyntax, NewUidsAboveThresholdCappedOnlyFromZero) {
  EXPECT_EQ(choose_new_uids(range(100, 130), 120), range(121, 130));
  EXPECT_EQ(choose_new_uids(range(100, 130), 0), range(100, 130));
  // From zero the newest 200 are kept: 1000 - 200 + 1 = 801.
  EXPECT_EQ(choose_new_uids(range(1, 1000), 0), range(801, 1000));
  EXPECT_EQ(choose_new_uids(range(1, 1000), 1).size(), 999u);  // no cap above 0
  EXPECT_TRUE(choose_new_uids(range(1, 10), 10).empty());
  EXPECT_EQ(choose_new_uids({30, 10, 20}, 15), (std::vector<uint32_t>{30, 20}));  // server order
}

TEST(ImapSyntax, OlderPagesBelowBefore) {
  // A limit of 0 stands for a page of 100, the highest ones: 401 to 500.
  EXPECT_EQ(choose_older_uids(range(1, 500), 0, 0), range(401, 500));  // before 0 wraps: all
  EXPECT_EQ(choose_older_uids(range(1, 500), 50, 0), range(1, 49));
  EXPECT_EQ(choose_older_uids(range(1, 500), 50, 10), range(40, 49));
  EXPECT_TRUE(choose_older_uids(range(1, 500), 1, 0).empty());
}

TEST(ImapSyntax, CursorNeedsOnlyItsName) {
  FolderCursor bare = read_folder_cursor(Json{{"name", "INBOX"}, {"other", true}});
  EXPECT_EQ(bare.name, "INBOX");
  EXPECT_EQ(bare.uid_validity, 0u);
  // Zero here is the same threshold an unknown folder gets, so a bare cursor syncs from the start.
  EXPECT_EQ(bare.last_uid, 0u);
  FolderCursor full = read_folder_cursor(Json{{"name", "INBOX"}, {"uidValidity", 7}, {"lastUid", 120}});
  EXPECT_EQ(full.uid_validity, 7u);
  EXPECT_EQ(full.last_uid, 120u);
  EXPECT_THROW(read_folder_cursor(Json{{"uidValidity", 7}}), FieldError);
  EXPECT_THROW(read_folder_cursor(Json{{"name", "INBOX"}, {"lastUid", -1}}), FieldError);
}

TEST(ImapSyntax, NumbersAndNames) {
  EXPECT_EQ(parse_u32("42"), 42u);
  EXPECT_EQ(parse_u32("+42"), 42u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "++1", "-1", "4294967296", "12a", " 1"}) EXPECT_FALSE(parse_u32(bad)) << bad;
  EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_FALSE(parse_u64("18446744073709551616"));
  // Case is ignored here, unlike in the cursor lookup, but the whole name must match.
  EXPECT_TRUE(name_listed({"[gmail]/todos"}, "[Gmail]/Todos"));
  EXPECT_FALSE(name_listed({"inbox"}, "INBOX2"));
}

}  // namespace
}  // namespace pelmora::mail
