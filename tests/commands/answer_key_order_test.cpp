// The page reads the back end's answers as written: their keys come out in the order
// the records list them, never sorted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/oauth.h"
#include "mail/imap/imap_folders.h"
#include "mail/smtp.h"
#include "mime/fixtures.h"
#include "mime/parser.h"
#include "scan/scan_reputation.h"

namespace pelmora::mail {
namespace {

using Keys = std::vector<std::string>;

// Items are read in the object's own iteration order and kept in a vector, so comparing with
// `Keys` checks position as well as presence; a set would hide a reordering.
Keys keys_of(const Json& object) {
  Keys out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

ParsedMessageSync signed_message_with_attachment() {
  // A detached-signature message: its "pgp" and "signature" keys are present.
  ParsedMessageSync m = parse_message(testing::read_mime_fixture("pgp-mime-signed.eml"));
  // The tests read `back()` of `attachments` and `from`, so both arrays need an entry. The pushed
  // one comes last whatever the fixture already holds, which makes it the one inspected.
  m.attachments.push_back(PartSummary{"plan.pdf", "application/pdf", 3});
  m.from.push_back(ParsedAddress{"Ana", "ana@example.org"});
  return m;
}

ImapMessage fetched() { return ImapMessage{"INBOX", 7, 42, {"\\Seen"}, 1200, signed_message_with_attachment()}; }

TEST(AnswerKeyOrder, ParsedMessageAndItsParts) {
  Json parsed = serialize_parsed_field(signed_message_with_attachment());
  EXPECT_EQ(keys_of(parsed), (Keys{"messageId", "references", "subject", "from", "to", "cc", "replyTo", "date", "text",
                                   "html", "preview", "attachments", "pgp", "signature"}));
  EXPECT_EQ(keys_of(parsed["from"].back()), (Keys{"name", "email"}));
  EXPECT_EQ(keys_of(parsed["attachments"].back()), (Keys{"name", "mime", "size"}));
  EXPECT_EQ(keys_of(parsed["pgp"]).front(), "armored");
  EXPECT_EQ(keys_of(parsed["signature"]).front(), "state");

  PgpStatus full{"valid", "Ana", "ABCD", "00FF", "detached", "bien"};
  EXPECT_EQ(keys_of(serialize_pgp_status(full)), (Keys{"state", "signer", "keyId", "fingerprint", "method", "detail"}));
}

TEST(AnswerKeyOrder, FolderListAndSyncAnswer) {
  EXPECT_EQ(keys_of(to_json(ImapFolder{"INBOX", "/", true})), (Keys{"name", "delimiter", "selectable"}));

  // The message list needs an entry because the loop below reads `messages[0]` and its nested
  // `parsed` object.
  FolderSync folder{"INBOX", 42, {7, 8, 9}, {fetched()}, std::vector<uint32_t>{7}, {9}, {{7, {"\\Seen"}}}};
  const Json copied = to_json(folder);
  // The first call passes an lvalue and this one a temporary, so the same order is demanded
  // whether `to_json` may take over its argument or not. The temporary is a copy, which leaves
  // `folder` intact.
  const Json moved = to_json(FolderSync(folder));
  for (const Json& answer : {copied, moved}) {
    EXPECT_EQ(keys_of(answer),
              (Keys{"name", "uidValidity", "uids", "knownFlags", "messages", "inboxUids", "missingUids"}));
    EXPECT_EQ(keys_of(answer["messages"][0]), (Keys{"folder", "uid", "uidValidity", "flags", "size", "parsed"}));
    EXPECT_EQ(keys_of(answer["messages"][0]["parsed"]).front(), "messageId");
  }
}

TEST(AnswerKeyOrder, ResultRecords) {
  struct Case {
    const char* record;
    Json answer;
    Keys keys;
  };
  // The `OAuthResult` row passes `std::nullopt` for its third field and still expects five keys,
  // so an absent value must not drop its key from the answer.
  const Case cases[] = {
      {"CommandResult", to_json(CommandResult{false, "auth", "no"}), {"ok", "code", "detail"}},
      {"OAuthResult",
       to_json(OAuthResult{true, "ok", std::nullopt, "a@b.c", "oauth:google:a@b.c"}),
       {"ok", "code", "detail", "email", "reference"}},
      {"ScanVerdict",
       to_json(ScanVerdict{"threat", "clamav", "Eicar", "visto"}),
       {"level", "engine", "threat", "detail"}},
  };
  // The record's name is streamed because the key lists alone would not say which row failed.
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.answer), c.keys) << c.record;
}

}  // namespace
}  // namespace pelmora::mail
