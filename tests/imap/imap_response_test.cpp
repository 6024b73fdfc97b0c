/*
 * Checks the IMAP response parsers on hand-built lines, with no socket or session behind them. A
 * response is a vector of ResponseLine values made by two small helpers, one for a plain line and
 * one for a line followed by a literal, whose bytes stay apart from the text. The cases go from
 * questions about one line, such as an announced literal size or a tag, up to parsers that take a
 * whole response with its tagged completion. Tests share no state, so their order does not matter.
 */
#include "mail/imap/imap_response.h"

#include <gtest/gtest.h>

#include "net/mail_error.h"

namespace pelmora::mail {
namespace {

// The nullopt says that no literal followed, which is not the same as an empty literal.
ResponseLine L(std::string text) { return {std::move(text), std::nullopt, false}; }
// The announcement stays in the text and "<literal>" follows it, the form imap_command hands out:
// "{5+}" becomes "{5+}<literal>".
ResponseLine Lit(std::string text, std::string bytes) {
  return {std::move(text) + "<literal>", std::move(bytes), false};
}

// The announcement must end the line: trailing blanks pass ("{12}  " gives 12), other text does
// not. Zero is a real size, apart from "none announced". 18446744073709551616 is 2^64, one more
// than uint64_t holds, and must be refused instead of wrapping to 0.
TEST(ImapResponse, LiteralAnnouncements) {
  struct Case {
    const char* line;
    std::optional<uint64_t> size;
  } cases[] = {{"* 1 FETCH (BODY[] {5}", 5},
               {"* 1 FETCH (BODY[] {5+}", 5},  // non-synchronising form
               {"* 1 FETCH (BODY[] {+5}", 5},
               {"A1 APPEND {12}  ", 12},
               {"* 1 FETCH (BODY[] {0}", 0},
               {"x {abc}", std::nullopt},
               {"x {}", std::nullopt},
               {"x {-1}", std::nullopt},
               {"x {18446744073709551616}", std::nullopt},
               {"x {5} tail", std::nullopt},
               {"no brace }", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(literal_size(c.line), c.size) << c.line;
}

// The status word matches in either case, the tag does not. "A71" begins with "A7", so a prefix
// test without the following space would take another command's completion for this one.
TEST(ImapResponse, TaggedCompletionComparesTheTagExactly) {
  EXPECT_TRUE(is_tagged("A7 ok done", "A7"));
  EXPECT_TRUE(is_tagged_ok("A7 ok done", "A7"));
  EXPECT_FALSE(is_tagged("a7 ok done", "A7"));
  EXPECT_FALSE(is_tagged("A71 OK done", "A7"));
  EXPECT_FALSE(is_tagged("A7", "A7"));
  // A refusal carries the right tag too, so the tag alone never means success.
  EXPECT_FALSE(is_tagged_ok("A7 NO [TRYCREATE] no", "A7"));
  EXPECT_FALSE(is_tagged_ok("A7 BAD what", "A7"));
}

TEST(ImapResponse, NumberAfterAndCapabilities) {
  EXPECT_EQ(number_after("* OK [UIDVALIDITY 170] UIDs valid", "UIDVALIDITY "), 170u);
  EXPECT_FALSE(number_after("UIDVALIDITY x", "UIDVALIDITY "));
  // 12345678901 is past 4294967295, the 32-bit maximum: nothing comes back, not a truncated
  // number.
  EXPECT_FALSE(number_after("UIDVALIDITY 12345678901", "UIDVALIDITY "));
  EXPECT_FALSE(number_after("uidvalidity 5", "UIDVALIDITY "));  // case-sensitive
  EXPECT_TRUE(has_capability({L("* CAPABILITY IMAP4rev1 uidplus"), L("A1 OK")}, "UIDPLUS"));
  EXPECT_FALSE(has_capability({L("* CAPABILITY IMAP4rev1"), L("A1 OK")}, "UIDPLUS"));
}

TEST(ImapResponse, SelectUidValidityLastReadableWins) {
  // 9 replaces 7, and the unreadable "zz" after it does not wipe out the 9.
  EXPECT_EQ(select_uid_validity({L("* 3 EXISTS"), L("* OK [uidvalidity 7] ok"), L("* OK [UIDVALIDITY 9] x"),
                                 L("* OK [UIDVALIDITY zz]"), L("A2 OK [READ-WRITE] done")}),
            9u);
  // 0 stands for a SELECT answer that gave no UIDVALIDITY.
  EXPECT_EQ(select_uid_validity({L("* 3 EXISTS"), L("A2 OK done")}), 0u);
}

// The line must be untagged and the keyword a whole word in its own place, hence "EXISTSX" and
// "12EXISTS" fail. UIDVALIDITY counts only as the code right after the status word, whatever that
// status is, not when later text mentions it.
TEST(ImapResponse, LinesThatTellTheSelectedFolderChanged) {
  struct Case {
    const char* line;
    bool changed;
  } cases[] = {{"* 5001 EXISTS", true},
               {"* 12 exists", true},
               {"* 3 EXPUNGE", true},
               {"* VANISHED (EARLIER) 41,43:116", true},
               {"* vanished 7", true},
               {"* OK [UIDVALIDITY 3857529045] UIDs valid", true},
               {"* NO [uidvalidity 5] odd but a change", true},
               // Flags, counts of recent mail, searches and other codes change no UID list.
               {"* 12 FETCH (FLAGS (\\Seen))", false},
               {"* 3 RECENT", false},
               {"* SEARCH 1 2 3", false},
               {"* OK [UIDNEXT 4392] Predicted next UID", false},
               {"* FLAGS (\\Seen \\Deleted)", false},
               {"* 12 EXISTSX", false},
               {"* 12EXISTS", false},
               {"* OK text that names [UIDVALIDITY 5] late", false},
               {"A1 OK [UIDVALIDITY 5] tagged", false},
               {"EXISTS", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(tells_folder_change(c.line), c.changed) << c.line;
}

TEST(ImapResponse, ListAfterReadsQuotedAndEmptyItems) {
  const std::string text = R"(* 1 FETCH (FLAGS (\Seen \Flagged "a b" "") UID 3))";
  EXPECT_EQ(list_after(text, "FLAGS ("), (std::vector<std::string>{"\\Seen", "\\Flagged", "a b", ""}));
  // The last parenthesis ends the raw string, so the parsed text stops inside an open quote. The
  // unfinished item is dropped, the ones before it are kept, and \" is read as a plain quote.
  EXPECT_EQ(list_after(R"(FLAGS (\Seen "x\"y" "unfinish)", "FLAGS ("), (std::vector<std::string>{"\\Seen", "x\"y"}));
  // A bare word cut off by the end of the text is dropped as well: "\Fla" may be only part of a
  // flag.
  EXPECT_EQ(list_after("FLAGS (\\Seen \\Fla", "FLAGS ("), (std::vector<std::string>{"\\Seen"}));
  EXPECT_TRUE(list_after("FLAGS ()", "FLAGS (").empty());
  EXPECT_TRUE(list_after("nothing", "FLAGS (").empty());
}

TEST(ImapResponse, ListLines) {
  // Ten lines give five folders. The unclosed attribute list, the absent name, the empty name, the
  // lower-case "list" and the tagged line yield none.
  auto folders = parse_list_response({
      L(R"(* LIST (\HasNoChildren \Noselect) "/" "[Gmail]")"),
      L("* LIST (\\HasNoChildren) NIL INBOX"),
      L(R"(* LIST () "." "Dicho \"así\"")"),
      L(R"(* LIST () "." "back\\slash")"),
      L("* LIST (\\Noselect no close"),
      L("* LIST () \"/\""),
      L("* LIST () \"/\" \"\""),
      L("* list () \"/\" lower"),
      Lit("* LIST () \"/\" {7}", "Ra\"r\\os"),
      L("A1 OK LIST completed"),
  });
  ASSERT_EQ(folders.size(), 5u);
  EXPECT_EQ(folders[0].name, "[Gmail]");
  EXPECT_EQ(folders[0].delimiter, "/");
  EXPECT_FALSE(folders[0].selectable);
  EXPECT_EQ(folders[1].name, "INBOX");
  // An unquoted NIL is kept as those three letters, not turned into an empty delimiter.
  EXPECT_EQ(folders[1].delimiter, "NIL");
  EXPECT_TRUE(folders[1].selectable);
  EXPECT_EQ(folders[2].name, "Dicho \"así\"");
  EXPECT_EQ(folders[3].name, "back\\slash");
  // Literal bytes are taken as they are: the quote and the backslash are not escapes here.
  EXPECT_EQ(folders[4].name, "Ra\"r\\os");
}

TEST(ImapResponse, SearchReadsOnlyTheFirstSearchLine) {
  // The second SEARCH line is ignored, and "+5" reads as 5.
  EXPECT_EQ(parse_search({L("* search 4 +5 6"), L("* SEARCH 7"), L("A3 OK")}), (std::vector<uint32_t>{4, 5, 6}));
  // A listing with a word that is no UID is not trusted at all (it decides what is gone).
  for (const char* bad : {"* SEARCH 4 x 6", "* SEARCH 4 99999999999", "* SEARCH 0 4"})
    EXPECT_THROW(parse_search({L(bad), L("A3 OK")}), MailError) << bad;
  EXPECT_TRUE(parse_search({L("* SEARCH"), L("A3 OK")}).empty());
  EXPECT_TRUE(parse_search({L("A3 OK")}).empty());
}

TEST(ImapResponse, FetchItemsWithLiterals) {
  // Four FETCH answers, three items. An item may run over several lines, so the parenthesis inside
  // the literal "a)b" must not close it, and the flags that come after the literal still belong to
  // UID 11.
  auto items = parse_fetch_items({
      L("* 3 FETCH (UID 9 FLAGS () RFC822.SIZE 12 BODY[] NIL)"),
      Lit("* 4 FETCH (UID 10 FLAGS (\\Seen $Work) RFC822.SIZE 5 BODY[] {5}", "UID 1"),
      L(")"),
      Lit("* 5 FETCH (UID 11 RFC822.SIZE 99999999999 BODY[] {3}", "a)b"),
      L(" FLAGS (\\Answered))"),
      L("* 6 FETCH (UID 12 BODY[] {4}"),  // never completes
      L("A5 OK done"),
  });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].uid, 9u);
  EXPECT_FALSE(items[0].body);
  EXPECT_EQ(items[1].uid, 10u);
  EXPECT_EQ(items[1].flags, (std::vector<std::string>{"\\Seen", "$Work"}));
  EXPECT_EQ(items[1].size, 5u);
  EXPECT_EQ(items[1].body, "UID 1");  // body words never count as item keys
  EXPECT_EQ(items[2].uid, 11u);
  EXPECT_EQ(items[2].size, 99999999999u);
  EXPECT_EQ(items[2].flags, (std::vector<std::string>{"\\Answered"}));
}

TEST(ImapResponse, GmailInboxLabels) {
  auto items = parse_fetch_items({
      L(R"(* 1 FETCH (X-GM-LABELS ("\\Inbox" "\\Important") UID 4))"),
      L(R"(* 2 FETCH (X-GM-LABELS (Work) UID 5))"),
      L(R"(* 3 FETCH (UID 6 X-GM-LABELS (\\\Inbox)))"),
      L(R"(* 4 FETCH (UID 7 X-GM-LABELS (inbox)))"),
      L(R"(* 5 FETCH (UID 8 X-GM-LABELS ()))"),
  });
  // The inbox label counts quoted, with extra backslashes, or bare and in lower case. UID 5 has
  // only Work and UID 8 no label.
  EXPECT_EQ(inbox_labelled_uids(items), (std::vector<uint32_t>{4, 6, 7}));
}

TEST(ImapResponse, AppendUidAndCopyUid) {
  EXPECT_EQ(parse_appenduid({L("A2 OK [APPENDUID 38 4521] APPEND completed")}), 4521u);
  // The first line has no readable UID, so the search goes on to the next one.
  EXPECT_EQ(parse_appenduid({L("* OK [appenduid 38 x]"), L("A2 OK [APPENDUID 38 7]")}), 7u);
  EXPECT_FALSE(parse_appenduid({L("A2 OK APPEND completed")}));
  EXPECT_EQ(parse_copyuid({L("A3 OK [COPYUID 38 4,9 112,113] Done")}), 112u);
  EXPECT_EQ(parse_copyuid({L("A3 OK [COPYUID 38 4 112] Done")}), 112u);
  // With ranges there is no answer, while the comma list above gives its first target UID, 112.
  EXPECT_FALSE(parse_copyuid({L("A3 OK [COPYUID 38 4:5 112:113] Done")}));
  EXPECT_FALSE(parse_copyuid({L("A3 OK Done")}));
}

}  // namespace
}  // namespace pelmora::mail
