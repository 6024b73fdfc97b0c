// IMAP sessions kept between a new account's sign-in test, the folder list, the sync and the
// pages of older mail of one account, against Dovecot on loopback: one login for the run, the
// folder's UID list searched again only when the server tells a change, mail delivered or
// expunged between calls seen, and the kept session dropped on a failure, on a session the
// server ended, and when its credential changes or goes.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "commands/mail_accounts.h"
#include "commands/mail_credentials.h"
#include "commands/mail_imap.h"
#include "commands/session_identity.h"
#include "fakes/test_support.h"
#include "imap/imap_fixture.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

std::vector<uint32_t> uids_of(const Json& folder) { return folder["uids"].get<std::vector<uint32_t>>(); }
std::vector<std::string> subjects_of(const Json& folder) {
  std::vector<std::string> out;
  for (const auto& m : folder["messages"]) out.push_back(m["parsed"]["subject"]);
  return out;
}

class ImapKeptDovecot : public ::testing::Test {
 protected:
  ImapKeptDovecot() { mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword); }

  // Through a relay that records what we send (plain IMAP; Dovecot allows it on loopback).
  mail::MailServerArgs args() { return dovecot_args(relay.port(), "none"); }
  Json folders() { return mail::mail_imap_folders(fake.app, args()); }
  Json sync_inbox() { return Json::parse(mail::mail_imap_sync(fake.app, args(), {}, {}, {"INBOX"}, false).text); }
  Json older(uint32_t before, const std::string& folder = "INBOX") {
    return Json::parse(mail::mail_imap_older(fake.app, args(), folder, before, 10).text);
  }
  std::size_t sent(const std::string& word) { return relay.lines_with(word).size(); }
  std::size_t kept() { return fake.states.imap_sessions.kept_count(); }

  DovecotServer dovecot;
  ScopedCertFile certs{dovecot.ca_file().string()};
  RecordingRelay relay{dovecot.imap_port};
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapKeptDovecot, ANewAccountsCallsShareOneLoginAndOneSearchOfTheFolder) {
  dovecot.seed("INBOX", sample_messages(1, 230));
  ASSERT_EQ(folders()[0]["name"], "INBOX");
  Json inbox = sync_inbox()["folders"][0];
  std::vector<uint32_t> all = uids_of(inbox);
  ASSERT_EQ(all.size(), 230u);
  EXPECT_EQ(inbox["messages"].size(), 200u);

  Json page1 = older(all[30]);
  Json page2 = older(all[20]);
  // Every answer lists every UID, and each page the ten below the one it was given.
  EXPECT_EQ(uids_of(page1), all);
  EXPECT_EQ(uids_of(page2), all);
  EXPECT_EQ(page1["uidValidity"], inbox["uidValidity"]);
  EXPECT_EQ(subjects_of(page1).front(), "Mensaje 21");
  EXPECT_EQ(subjects_of(page1).back(), "Mensaje 30");
  EXPECT_EQ(subjects_of(page2).front(), "Mensaje 11");

  EXPECT_EQ(sent("LOGIN"), 1u);
  EXPECT_EQ(sent("NOOP"), 3u);        // each call after the first asks what changed
  EXPECT_EQ(sent("SELECT"), 1u);      // the folder stays selected
  EXPECT_EQ(sent("SEARCH ALL"), 1u);  // and its list stands while nothing changed
  EXPECT_EQ(kept(), 1u);

  // Another folder is selected and searched on the same session.
  dovecot.seed("Archivo", sample_messages(500, 3));
  Json archive = older(0, "Archivo");
  EXPECT_EQ(uids_of(archive).size(), 3u);
  EXPECT_EQ(subjects_of(archive), (std::vector<std::string>{"Mensaje 500", "Mensaje 501", "Mensaje 502"}));
  EXPECT_EQ(sent("SELECT"), 2u);
  EXPECT_EQ(sent("SEARCH ALL"), 2u);
  EXPECT_EQ(sent("LOGIN"), 1u);
}

TEST_F(ImapKeptDovecot, MailDeliveredOrExpungedBetweenCallsIsSeenByTheNext) {
  dovecot.seed("INBOX", sample_messages(1, 30));
  std::vector<uint32_t> all = uids_of(older(0));
  ASSERT_EQ(all.size(), 30u);

  dovecot.deliver("INBOX", sample_message(31));
  std::vector<uint32_t> grown = uids_of(older(all[10]));
  ASSERT_EQ(grown.size(), 31u);
  EXPECT_GT(grown.back(), all.back());

  dovecot.doveadm(std::string("expunge -u ") + DovecotServer::kUser + " mailbox INBOX uid " + std::to_string(all[0]));
  Json page = older(all[10]);
  std::vector<uint32_t> shrunk = uids_of(page);
  EXPECT_EQ(shrunk, std::vector<uint32_t>(grown.begin() + 1, grown.end()));
  EXPECT_EQ(subjects_of(page).front(), "Mensaje 2");

  // Nothing changed since: the list stands without a search.
  EXPECT_EQ(uids_of(older(all[10])), shrunk);
  EXPECT_EQ(sent("LOGIN"), 1u);
  EXPECT_EQ(sent("SEARCH ALL"), 3u);
}

TEST_F(ImapKeptDovecot, AFailedCallDropsTheSessionAndTheNextLogsInAfresh) {
  dovecot.seed("INBOX", sample_messages(1, 5));
  older(0);
  ASSERT_EQ(kept(), 1u);
  std::string failure = failure_of([&] { older(0, "NoExiste"); });
  EXPECT_TRUE(failure.starts_with("protocol: ")) << failure;
  EXPECT_EQ(kept(), 0u);
  EXPECT_EQ(uids_of(older(0)).size(), 5u);
  EXPECT_EQ(sent("LOGIN"), 2u);

  // A session the server ended meanwhile fails its NOOP: the call logs in again and answers.
  dovecot.doveadm(std::string("kick ") + DovecotServer::kUser);
  ASSERT_TRUE(eventually([&] { return dovecot.doveadm("who").find(DovecotServer::kUser) == std::string::npos; }));
  EXPECT_EQ(uids_of(older(0)).size(), 5u);
  EXPECT_EQ(sent("LOGIN"), 3u);
  EXPECT_EQ(kept(), 1u);
}

TEST_F(ImapKeptDovecot, ACredentialChangedOrGoneEndsTheKeptSession) {
  dovecot.seed("INBOX", sample_messages(1, 5));
  older(0);
  ASSERT_EQ(kept(), 1u);
  // The same password saved again (a mended sign-in): the kept session is ended with LOGOUT.
  mail::mail_credential_save(fake.app, "account:pelmora", DovecotServer::kPassword);
  EXPECT_TRUE(eventually([&] { return sent("LOGOUT") == 1; }));
  EXPECT_EQ(kept(), 0u);
  older(0);
  EXPECT_EQ(sent("LOGIN"), 2u);

  // A password changed behind our back is another key: the session kept for the old one is
  // ended before the new login, and serves nothing.
  mail::credential_set(fake.keyring, "account:pelmora", "otra");
  std::string failure = failure_of([&] { older(0); });
  EXPECT_TRUE(failure.starts_with("auth: ")) << failure;
  EXPECT_TRUE(eventually([&] { return sent("LOGOUT") == 2; }));
  EXPECT_EQ(sent("LOGIN"), 3u);
  EXPECT_EQ(kept(), 0u);

  mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword);
  older(0);
  EXPECT_EQ(sent("LOGIN"), 4u);
  ASSERT_EQ(kept(), 1u);
  mail::mail_credential_delete(fake.app, "account:pelmora");  // the account is removed
  EXPECT_TRUE(eventually([&] { return kept() == 0 && sent("LOGOUT") == 3; }));
}

// A letter with a text and a 34,200-byte attachment (600 lines of base64).
std::string letter_with_big_attachment() {
  std::string base64;
  for (int i = 0; i < 600; ++i) base64 += std::string(76, 'Q') + "\r\n";
  return "Message-ID: <adjunto@pelmora.test>\r\nFrom: Ana <ana@pelmora.test>\r\nTo: beto@pelmora.test\r\n"
         "Subject: Con adjunto\r\nDate: Mon, 01 Dec 2025 11:00:00 +0000\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nTe lo mando.\r\n--b1\r\n"
         "Content-Type: application/pdf; name=\"informe.pdf\"\r\nContent-Disposition: attachment; "
         "filename=\"informe.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64 + "--b1--\r\n";
}

TEST_F(ImapKeptDovecot, ANewAccountsSignInTestServesItsFirstSync) {
  std::vector<std::string> letters = sample_messages(1, 29);
  letters.push_back(letter_with_big_attachment());
  dovecot.seed("INBOX", letters);
  // The wizard tests the typed password, then stores it under the account's reference.
  Json tested =
      mail::mail_account_test(fake.app, "imap", args().server, DovecotServer::kUser, DovecotServer::kPassword);
  ASSERT_EQ(tested["ok"], true) << tested.dump();
  EXPECT_EQ(kept(), 1u);
  mail::mail_credential_save(fake.app, "account:pelmora", DovecotServer::kPassword);
  ASSERT_EQ(folders()[0]["name"], "INBOX");
  Json messages = sync_inbox()["folders"][0]["messages"];
  ASSERT_EQ(messages.size(), 30u);
  EXPECT_EQ(sent("LOGIN"), 1u);  // the test's
  EXPECT_EQ(sent("LOGOUT"), 0u);
  EXPECT_EQ(kept(), 1u);
  // The tested session knows the server's BINARY as a logged-in one does: the attachment stays
  // on the server and only its decoded size comes.
  EXPECT_EQ(sent("BINARY.SIZE"), 1u);
  const Json& attachment = messages.back()["parsed"]["attachments"][0];
  EXPECT_EQ(attachment["name"], "informe.pdf");
  EXPECT_EQ(attachment["size"], 34200);

  // A session tested with one password never serves a call that signs in with another: it is
  // ended, and the call logs in with its own.
  fake.states.imap_sessions.release_place(mail::session_place("imap", args().server, DovecotServer::kUser));
  ASSERT_TRUE(eventually([&] { return sent("LOGOUT") == 1; }));
  ASSERT_EQ(
      mail::mail_account_test(fake.app, "imap", args().server, DovecotServer::kUser, DovecotServer::kPassword)["ok"],
      true);
  mail::credential_set(fake.keyring, "account:pelmora", "otra");
  std::string failure = failure_of([&] { sync_inbox(); });
  EXPECT_TRUE(failure.starts_with("auth: ")) << failure;
  EXPECT_TRUE(eventually([&] { return sent("LOGOUT") == 2; }));
  EXPECT_EQ(sent("LOGIN"), 3u);
  EXPECT_EQ(kept(), 0u);
}

TEST_F(ImapKeptDovecot, AKeptSessionEndsWithLogoutWhenIdle) {
  dovecot.seed("INBOX", sample_messages(1, 5));
  fake.states.imap_sessions.set_timing({200ms, 10min});
  older(0);
  EXPECT_TRUE(eventually([&] { return sent("LOGOUT") == 1; }));
  EXPECT_EQ(kept(), 0u);
  older(0);
  EXPECT_EQ(sent("LOGIN"), 2u);
}

}  // namespace
}  // namespace pelmora::testing
