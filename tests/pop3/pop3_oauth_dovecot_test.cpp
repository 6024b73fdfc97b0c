// POP3 with an OAuth account against a Dovecot that offers XOAUTH2: the client still
// refuses the token before connecting, and the same server takes it over IMAP.
#include <gtest/gtest.h>

#include "app/command_error.h"
#include "commands/mail_imap.h"
#include "commands/mail_pop3.h"
#include "fakes/test_support.h"
#include "imap/oauth_dovecot_fixture.h"
#include "mail/pop3.h"

namespace pelmora::testing {
namespace {

TEST(Pop3OAuthDovecot, TokenIsRefusedBeforeConnectingWhileImapTakesIt) {
  OAuthDovecot server({"imap", "pop3"});
  server.oauth.grant("tok-valido", DovecotServer::kUser);
  TempDir dir;
  FakeApp fake{dir.path()};
  fake.clock.now = real_time_ms();
  mail::credential_set(fake.keyring, kOAuthReference, stored_grant("tok-valido", 3600));
  server.dovecot.seed("INBOX", sample_messages(1, 2));

  RecordingRelay relay(server.dovecot.pop3_port);
  const std::string refusal = "auth: POP3 no entra con un token de OAuth: elegí IMAP, o una contraseña de aplicación";
  EXPECT_EQ(failure_of([&] { mail::mail_pop3_sync(fake.app, oauth_args(relay.port(), "none"), {}); }), refusal);
  EXPECT_EQ(failure_of([&] { mail::mail_pop3_forget(fake.app, oauth_args(relay.port(), "none"), {1}); }), refusal);
  EXPECT_EQ(relay.client_bytes(), "");
  EXPECT_TRUE(server.oauth.checked_tokens().empty());

  Json synced = Json::parse(
      mail::mail_imap_sync(fake.app, oauth_args(server.dovecot.imaps_port, "tls"), {}, {}, {"INBOX"}, false).text);
  EXPECT_EQ(synced["folders"][0]["messages"].size(), 2u);
}

}  // namespace
}  // namespace pelmora::testing
