// XOAUTH2 against a real Dovecot whose oauth2 passdb asks a loopback token check
// endpoint: the stored token signs in, a refused token fails as "auth", an expired
// grant is refreshed before the login.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_error.h"
#include "commands/mail_imap.h"
#include "fakes/test_support.h"
#include "imap/oauth_dovecot_fixture.h"
#include "mail/sasl.h"

namespace pelmora::testing {
namespace {

// Points the providers' token endpoints at the fake for one scope.
struct ProviderBase {
  explicit ProviderBase(const std::string& base) { mail::set_provider_base_for_tests(base); }
  ~ProviderBase() { mail::set_provider_base_for_tests(""); }
};

class ImapOAuthDovecot : public ::testing::Test, protected OAuthDovecot {
 protected:
  ImapOAuthDovecot() { fake.clock.now = real_time_ms(); }
  void store(const std::string& grant) { mail::credential_set(fake.keyring, kOAuthReference, grant); }
  bool checked(const std::string& token) {
    auto seen = oauth.checked_tokens();
    return std::find(seen.begin(), seen.end(), token) != seen.end();
  }
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapOAuthDovecot, StoredTokenListsAndSyncsOverEverySecurity) {
  oauth.grant("tok-valido", DovecotServer::kUser);
  store(stored_grant("tok-valido", 3600));
  dovecot.seed("INBOX", sample_messages(1, 3));
  for (auto m : {oauth_args(dovecot.imaps_port, "tls"), oauth_args(dovecot.imap_port, "starttls"),
                 oauth_args(dovecot.imap_port, "none")}) {
    Json folders = mail::mail_imap_folders(fake.app, m);
    ASSERT_TRUE(folders.is_array()) << m.server.security;
    EXPECT_EQ(folders[0]["name"], "INBOX") << m.server.security;
    Json synced = Json::parse(mail::mail_imap_sync(fake.app, m, {}, {}, {"INBOX"}, false).text);
    ASSERT_EQ(synced["folders"].size(), 1u) << m.server.security;
    EXPECT_EQ(synced["folders"][0]["messages"].size(), 3u) << m.server.security;
  }
  EXPECT_TRUE(checked("tok-valido"));  // Dovecot really asked, it did not fall back to a password
}

TEST_F(ImapOAuthDovecot, StartTlsCarriesTheTokenOnlyInsideTls) {
  oauth.grant("tok-valido", DovecotServer::kUser);
  store(stored_grant("tok-valido", 3600));
  RecordingRelay relay(dovecot.imap_port);
  mail::mail_imap_folders(fake.app, oauth_args(relay.port(), "starttls"));
  std::string wire = relay.client_bytes();
  EXPECT_TRUE(wire.starts_with("A1 STARTTLS\r\n")) << wire.substr(0, 40);
  EXPECT_EQ(wire.find("AUTHENTICATE"), std::string::npos);
  EXPECT_EQ(wire.find(mail::xoauth2_initial_response(DovecotServer::kUser, "tok-valido")), std::string::npos);
}

TEST_F(ImapOAuthDovecot, RefusedTokensFailAsAuth) {
  oauth.grant("tok-ajeno", "otra");  // active, but another user's
  oauth.grant("tok-vencido", DovecotServer::kUser);
  oauth.expire("tok-vencido");  // the server no longer knows it, though our copy has time left
  for (const char* token : {"tok-vencido", "tok-ajeno", "tok-inventado"}) {
    store(stored_grant(token, 3600));
    // A1 CAPABILITY, A2 AUTHENTICATE: Dovecot's error challenge is answered, then its NO.
    EXPECT_EQ(failure_of([&] { mail::mail_imap_folders(fake.app, oauth_args(dovecot.imaps_port, "tls")); }),
              "auth: A2 NO [AUTHENTICATIONFAILED] Authentication failed.")
        << token;
  }
}

TEST_F(ImapOAuthDovecot, ExpiredGrantIsRefreshedAndWrittenBackBeforeTheLogin) {
  ProviderBase endpoints(oauth.base());
  oauth.on_refresh("refresco", "tok-nuevo", DovecotServer::kUser);
  store(stored_grant("tok-viejo", -10, "refresco"));
  Json folders = mail::mail_imap_folders(fake.app, oauth_args(dovecot.imaps_port, "tls"));
  ASSERT_TRUE(folders.is_array());
  EXPECT_TRUE(checked("tok-nuevo"));
  EXPECT_FALSE(checked("tok-viejo"));
  auto kept = mail::parse_stored_tokens(*mail::credential_get(fake.keyring, kOAuthReference));
  EXPECT_EQ(kept.access_token, "tok-nuevo");
  EXPECT_EQ(kept.refresh_token, "refresco");  // the provider sent none: the old one stays
  EXPECT_GT(kept.expires_at, mail::unix_now() + 3000);
}

TEST(ImapOAuthWithoutXoauth2, ServerOfferingNoXoauth2AsksForAnAppPassword) {
  DovecotServer dovecot;  // passwords only
  ScopedCertFile certs{dovecot.ca_file().string()};
  TempDir dir;
  FakeApp fake{dir.path()};
  fake.clock.now = real_time_ms();
  mail::credential_set(fake.keyring, kOAuthReference, stored_grant("tok-valido", 3600));
  EXPECT_EQ(failure_of([&] { mail::mail_imap_folders(fake.app, oauth_args(dovecot.imaps_port, "tls")); }),
            "auth: el servidor no ofrece XOAUTH2: este buzón necesita una contraseña de aplicación");
}

}  // namespace
}  // namespace pelmora::testing
