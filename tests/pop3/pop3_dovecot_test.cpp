// POP3 against Dovecot on loopback: batches of 60 in listing order, the ids, STLS
// and TLS at once, an 8-bit Latin-1 body, deletions, a refused password.
#include <gtest/gtest.h>

#include "app/command_error.h"
#include "auth/credentials.h"
#include "commands/mail_pop3.h"
#include "imap/imap_fixture.h"
#include "mail/pop3.h"

namespace pelmora::testing {
namespace {

class Pop3Dovecot : public ::testing::Test {
 protected:
  // Runs after all the members are built, so the fake keyring is there to take the password.
  Pop3Dovecot() { mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword); }
  mail::MailServerArgs args(uint16_t port, const std::string& security) {
    // Carries the reference under which the password is stored, not the password, so a test can
    // change the secret without changing these arguments.
    return {{"127.0.0.1", port, security}, DovecotServer::kUser, "account:pelmora"};
  }
  ScopedCertFile trust{test_ca("trusted").ca_file};
  DovecotServer dovecot{DovecotOptions{.protocols = {"imap", "pop3"}}};
  TempDir dir;
  FakeApp fake{dir.path()};
};

std::vector<uint64_t> ids(const Json& list) { return list.get<std::vector<uint64_t>>(); }

TEST_F(Pop3Dovecot, BatchesOfSixtyThenOnlyListing) {
  dovecot.seed("INBOX", sample_messages(1, 150));
  auto first = mail::mail_pop3_sync(fake.app, args(dovecot.pop3_port, "starttls"), {});
  ASSERT_EQ(first["folder"], "INBOX");
  auto all = ids(first["uids"]);
  ASSERT_EQ(all.size(), 150u);
  ASSERT_EQ(first["messages"].size(), 60u);
  // Of the 150 ids, the 60 delivered are left out and the other 90 stay in listing order.
  EXPECT_EQ(ids(first["remaining"]), std::vector<uint64_t>(all.begin() + 60, all.end()));
  std::vector<uint64_t> known;
  for (std::size_t i = 0; i < 60; ++i) {
    const Json& m = first["messages"][i];
    EXPECT_EQ(m["number"], i + 1);
    EXPECT_EQ(m["uid"], all[i]);
    EXPECT_EQ(m["uid"], mail::uidl_hashes(m["uidl"].get<std::string>()));  // the id is the UIDL's hash
    // Sample messages are numbered from 1 and the index from 0, hence the added one here and in
    // the subject.
    EXPECT_EQ(m["size"], sample_message(static_cast<int>(i) + 1).size());
    EXPECT_EQ(m["parsed"]["subject"], "Mensaje " + std::to_string(i + 1));
    known.push_back(all[i]);
  }

  // Another port and TLS from the start, yet the 60 known ids still match: they come from the
  // UIDL, not from the connection. Messages 61 to 120 arrive and 30 remain, while "uids" still
  // lists all 150.
  auto second = mail::mail_pop3_sync(fake.app, args(dovecot.pop3s_port, "tls"), known);
  ASSERT_EQ(second["messages"].size(), 60u);
  EXPECT_EQ(second["messages"][0]["parsed"]["subject"], "Mensaje 61");
  EXPECT_EQ(ids(second["remaining"]), std::vector<uint64_t>(all.begin() + 120, all.end()));
  EXPECT_EQ(ids(second["uids"]), all);

  // Everything known: the listing commands and nothing else.
  RecordingRelay relay(dovecot.pop3_port);
  auto third = mail::mail_pop3_sync(fake.app, args(relay.port(), "none"), all);
  EXPECT_TRUE(third["messages"].empty());
  EXPECT_TRUE(third["remaining"].empty());
  std::string sent = relay.client_bytes();
  // Compares from STAT to the end, leaving out the login; a RETR anywhere in that stretch would
  // fail it.
  EXPECT_EQ(sent.substr(sent.find("STAT")), "STAT\r\nLIST\r\nUIDL\r\nQUIT\r\n");
}

TEST_F(Pop3Dovecot, LatinBodyDeletionsAndRefusal) {
  // A hex escape takes every hex digit after it, so a letter from a to f right behind one of these
  // would change the byte. The last line begins with two dots on purpose.
  std::string latin =
      "Message-ID: <latin@pelmora.test>\r\nFrom: ana@pelmora.test\r\nSubject: Latin\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\nA\xf1o de se\xf1ores: \xe1\xe9\xed.\r\n..punto\r\n";
  dovecot.seed("INBOX", {sample_message(1), latin, sample_message(3)});
  auto sync = mail::mail_pop3_sync(fake.app, args(dovecot.pop3_port, "starttls"), {});
  ASSERT_EQ(sync["messages"].size(), 3u);
  std::string text = sync["messages"][1]["parsed"]["text"];
  EXPECT_NE(text.find("Año de señores: áéí."), std::string::npos) << text;
  EXPECT_NE(text.find("\n..punto"), std::string::npos) << text;  // stuffed by the server, undone once
  // The size counts the bytes as stored, one for each accented letter, not the longer UTF-8 text
  // checked above.
  EXPECT_EQ(sync["messages"][1]["size"], latin.size());

  auto all = ids(sync["uids"]);
  // 12345 belongs to no message and is passed over without an error: three ids asked, two deleted.
  EXPECT_EQ(mail::mail_pop3_forget(fake.app, args(dovecot.pop3_port, "starttls"), {all[0], 12345, all[2]}), 2);
  EXPECT_EQ(ids(mail::mail_pop3_sync(fake.app, args(dovecot.pop3_port, "starttls"), {})["uids"]),
            std::vector<uint64_t>{all[1]});
  // Nothing listens on this port, so an attempt to connect would fail instead of returning 0.
  EXPECT_EQ(mail::mail_pop3_forget(fake.app, args(unused_port(), "none"), {}), 0);  // no connection at all

  mail::credential_set(fake.keyring, "account:pelmora", "wrong");
  try {
    mail::mail_pop3_sync(fake.app, args(dovecot.pop3_port, "starttls"), {});
    // Without this, a login that succeeded would leave the test green.
    ADD_FAILURE() << "a wrong password passed";
  } catch (const Failure& e) {
    // The category comes first, then the server's own answer.
    EXPECT_TRUE(std::string(e.what()).starts_with("auth: -ERR")) << e.what();
  }
}

}  // namespace
}  // namespace pelmora::testing
