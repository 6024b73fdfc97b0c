// mail_send against a real SMTP server (aiosmtpd on loopback): STARTTLS and TLS at
// once, PLAIN, LOGIN and XOAUTH2, refusals, and what reaches the server.
#include <gtest/gtest.h>

#include "auth/oauth_tokens.h"
#include "commands/mail_smtp.h"
#include "mail/smtp.h"
#include "servers/smtp/smtp_server.h"
#include "smtp/smtp_fixture.h"

namespace pelmora::testing {
namespace {

// `trust` is declared before `account`, so it is built first and destroyed last, and the test CA's
// file is set before any test body opens a TLS connection.
class SmtpServerTest : public ::testing::Test {
 protected:
  ScopedCertFile trust{test_ca("trusted").ca_file};
  SmtpAccount account;
};

// The conversion throws if the recorded value is not a list of strings, so a malformed event fails
// the test.
std::vector<std::string> texts(const Json& list) { return list.get<std::vector<std::string>>(); }

// Follows one letter through the encrypted path, from the answer to what the server recorded. The
// body has lines with one and two leading dots, so a missing or doubled stuffing would show in the
// received data.
TEST_F(SmtpServerTest, SendsOverStarttlsWithEveryRecipientAndNoBcc) {
  SmtpServerOptions o;
  o.starttls = true;
  SmtpServer smtp(o);
  auto m = letter("Hola.\r\n.linea con punto\r\n..dos\r\n");
  m.bcc.push_back({std::nullopt, "BETO@pelmora.test"});  // the To address in other case: one RCPT
  Json answer = mail::mail_send(account.fake.app, account.args(smtp.port(), "starttls"), m);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["code"], "ok");
  EXPECT_TRUE(answer["detail"].get<std::string>().starts_with("SMTP · 220 smtp.pelmora.test")) << answer.dump();

  auto messages = smtp.events("message");
  // Fatal, because everything after it reads messages[0].
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["mail_from"], kSender);
  // The envelope has one RCPT per address in the order To, Cc, Bcc. BETO differs from beto only in
  // case, so four addresses become three, and the first spelling is the one used.
  EXPECT_EQ(texts(messages[0]["rcpt_tos"]),
            (std::vector<std::string>{"beto@pelmora.test", "carla@pelmora.test", "oculto@pelmora.test"}));
  EXPECT_EQ(messages[0]["login"], kSender);
  std::string data = recorded_data(messages[0]);
  // The hidden recipient is in the envelope above but must not be in the text, where the others
  // would read it: neither the header nor the address anywhere else.
  EXPECT_EQ(data.find("Bcc:"), std::string::npos) << data;
  EXPECT_EQ(data.find("oculto@pelmora.test"), std::string::npos);
  // The server undid the stuffing: the body arrives as written.
  EXPECT_NE(data.find("\r\n.linea con punto\r\n..dos\r\n"), std::string::npos) << data;
  // The name comes from the domain of the account's user; front() takes the first greeting of the
  // conversation, since the client greets again once STARTTLS is done.
  EXPECT_EQ(smtp.events("ehlo").front()["host"], "pelmora.test");
  EXPECT_EQ(smtp.events("quit").size(), 1u);
}

// Here TLS starts before the server's greeting, so the server's implicit_tls and the account's
// "tls" have to go together: with only one of them, one side would wait for a handshake and the
// other talk in plain text.
TEST_F(SmtpServerTest, SendsOverTlsAtOnce) {
  SmtpServerOptions o;
  o.implicit_tls = true;
  SmtpServer smtp(o);
  Json answer = mail::mail_send(account.fake.app, account.args(smtp.port(), "tls"), letter());
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(smtp.events("message").size(), 1u);
}

TEST_F(SmtpServerTest, RefusalsAreAnswers) {
  SmtpServerOptions o;
  o.starttls = true;
  o.reject = {"carla@pelmora.test"};
  SmtpServer smtp(o);

  Json rejected = mail::mail_send(account.fake.app, account.args(smtp.port(), "starttls"), letter());
  EXPECT_EQ(rejected, (Json{{"ok", false},
                            {"code", "rejected"},
                            {"detail", "«carla@pelmora.test» fue rechazado (550): 5.1.1 no existe ese buzon"}}));
  EXPECT_TRUE(smtp.events("message").empty());
  // Events pile up over the server's life, so this count is taken before the second letter opens
  // another conversation on the same server.
  EXPECT_EQ(smtp.events("quit").size(), 1u);  // QUIT after the refusal

  // A second account with another password, sent to the same server. The refusal comes at the
  // login, before the rejected recipient could matter, and the code is "auth" instead of
  // "rejected".
  SmtpAccount wrong("otra clave");
  Json refused = mail::mail_send(wrong.fake.app, wrong.args(smtp.port(), "starttls"), letter());
  EXPECT_EQ(refused, (Json{{"ok", false}, {"code", "auth"}, {"detail", "5.7.8 Authentication credentials invalid"}}));
}

// Asked for STARTTLS, the client gives up when it is not offered instead of going on in plain
// text. The empty "auth" list shows that the password never left.
TEST_F(SmtpServerTest, StarttlsNotOffered) {
  SmtpServer smtp;  // plain, no TLS at all
  Json answer = mail::mail_send(account.fake.app, account.args(smtp.port(), "starttls"), letter());
  EXPECT_EQ(answer, (Json{{"ok", false}, {"code", "tls"}, {"detail", "el servidor no ofrece STARTTLS en ese puerto"}}));
  EXPECT_TRUE(smtp.events("auth").empty());
}

TEST_F(SmtpServerTest, PlainRefusedThenLogin) {
  SmtpServerOptions o;
  o.starttls = true;
  o.refuse_plain_504 = true;
  SmtpServer smtp(o);
  Json answer = mail::mail_send(account.fake.app, account.args(smtp.port(), "starttls"), letter());
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  auto auths = smtp.events("auth");
  // Exactly two attempts: PLAIN answered 504, then LOGIN. The size is checked fatally because both
  // are read by index.
  ASSERT_EQ(auths.size(), 2u);
  EXPECT_EQ(auths[0]["mechanism"], "PLAIN");
  EXPECT_EQ(auths[1]["mechanism"], "LOGIN");
  EXPECT_EQ(auths[1]["ok"], true);
}

// A reference that begins with "oauth:" leads to a stored token set instead of a password, and its
// access token is sent through XOAUTH2.
TEST_F(SmtpServerTest, OauthTokenGoesThroughXoauth2) {
  SmtpServerOptions o;
  o.starttls = true;
  o.token = "token-de-acceso";
  SmtpServer smtp(o);
  auto store = [&](const std::string& access) {
    mail::Tokens t;
    t.provider = "google";
    t.client_id = "cliente";
    t.refresh_token = "refresco";
    t.access_token = access;
    // An hour ahead for both tokens, the one named "vencido" included: by its stored date it is
    // still current, so the refusal at the end is the server's own.
    t.expires_at = mail::unix_now() + 3600;
    t.scope = "https://mail.google.com/";
    mail::credential_set(account.fake.keyring, "oauth:google:ana@pelmora.test", mail::serialize_tokens(t));
  };
  store("token-de-acceso");
  Json answer = mail::mail_send(account.fake.app,
                                account.args(smtp.port(), "starttls", "oauth:google:ana@pelmora.test"), letter());
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(smtp.events("auth").back()["mechanism"], "XOAUTH2");

  // Overwrites the entry under the same reference, so the second letter differs from the first
  // only in the token.
  store("vencido");
  Json refused = mail::mail_send(account.fake.app,
                                 account.args(smtp.port(), "starttls", "oauth:google:ana@pelmora.test"), letter());
  EXPECT_EQ(refused, (Json{{"ok", false}, {"code", "auth"}, {"detail", "535 · 5.7.8 token no aceptado"}}));
}

}  // namespace
}  // namespace pelmora::testing
