// The whole OAuth sign-in against a loopback provider, with a test browser that
// follows the authorize URL; revocation for both providers.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "auth/credentials.h"
#include "auth/oauth.h"
#include "auth/oauth_provider.h"
#include "auth/oauth_tokens.h"
#include "commands/mail_oauth.h"
#include "fakes/fake_app.h"

namespace pelmora::testing {
namespace {

// Keeps order and duplicates and drops the values, so comparing the result with a list fails on an
// added, missing or reordered parameter.
std::vector<std::string> keys(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> out;
  for (const auto& p : pairs) out.push_back(p.first);
  return out;
}

// Recomputes the PKCE S256 challenge from a verifier: the raw digest bytes, not their hex form, go
// through base64url.
std::string sha256_url(const std::string& text) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
  return base64url(std::string(reinterpret_cast<char*>(d), sizeof d));
}

// Member order matters here: dir must exist before fake takes its path, and fake and browser
// before app is built from them.
class OAuthSignIn : public ::testing::Test {
 protected:
  OAuthSignIn() { mail::set_provider_base_for_tests(provider.base()); }
  // Both overrides are set through free functions, not on the fixture, so they would carry over
  // into the next test of the process unless they are put back here.
  ~OAuthSignIn() override {
    mail::set_provider_base_for_tests("");
    mail::set_oauth_wait_for_tests(std::chrono::milliseconds(0));
  }
  // The client id is padded on purpose: GoogleEndToEnd expects "el-cliente" in the requests, which
  // proves the trimming. The secret is a fixed text so that tests can search the answers for it.
  Json start(const std::string& email, const std::string& which, std::optional<std::string> tenant = std::nullopt,
             std::optional<std::string> language = std::nullopt) {
    return mail::mail_oauth_start(app, email, which, " el-cliente ", tenant, std::string("el-secreto"), language);
  }
  // Reads the same keyring that app was given, so it sees what a sign-in wrote; an empty optional
  // means no grant is there.
  std::optional<std::string> stored(const std::string& reference) {
    return mail::credential_get(fake.keyring, reference);
  }
  OAuthProvider provider;
  TempDir dir;
  FakeApp fake{dir.path()};
  TestBrowser browser;
  // Assembled by hand from the fake's parts so that the browser is the TestBrowser, which the
  // tests can steer and inspect.
  App app{fake.shell, fake.dialogs, browser, fake.keyring, fake.clock, fake.states};
};

TEST_F(OAuthSignIn, GoogleEndToEnd) {
  browser.stray = {"/favicon.ico"};  // a stray request first: failure page, the wait goes on
  // The typed address ends up in three forms: trimmed with its case kept as login_hint, lowercased
  // inside the reference, and replaced in the answer's email by the one the provider reports. "
  // Gmail " is likewise trimmed and becomes "google" in the reference.
  Json answer = start("  Ana@Pelmora.TEST ", " Gmail ");
  EXPECT_EQ(answer, (Json{{"ok", true},
                          {"code", "ok"},
                          {"detail", nullptr},
                          {"email", "Ana.Real@pelmora.test"},
                          {"reference", "oauth:google:ana@pelmora.test"}}));

  auto authorize = provider.last("/o/oauth2/v2/auth");
  EXPECT_EQ(keys(authorize.pairs),
            (std::vector<std::string>{"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                                      "code_challenge_method", "access_type", "prompt", "login_hint"}));
  EXPECT_EQ(value_in(authorize.pairs, "client_id"), "el-cliente");
  EXPECT_EQ(value_in(authorize.pairs, "scope"), "openid email https://mail.google.com/");
  EXPECT_EQ(value_in(authorize.pairs, "prompt"), "consent");
  EXPECT_EQ(value_in(authorize.pairs, "login_hint"), "Ana@Pelmora.TEST");
  std::string redirect = value_in(authorize.pairs, "redirect_uri");
  // The port is picked at run time, so just the prefix can be compared. Google gets the numeric
  // address, while the Microsoft test expects localhost.
  EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:")) << redirect;
  EXPECT_EQ(value_in(authorize.pairs, "state").size(), 32u);

  auto token = provider.last("/token");
  EXPECT_EQ(keys(token.pairs), (std::vector<std::string>{"grant_type", "code", "client_id", "code_verifier",
                                                         "redirect_uri", "client_secret"}));
  EXPECT_EQ(value_in(token.pairs, "code"), "el-codigo");
  // OAuth requires the token request to repeat the redirect address of the authorize request
  // exactly, port included.
  EXPECT_EQ(value_in(token.pairs, "redirect_uri"), redirect);
  std::string verifier = value_in(token.pairs, "code_verifier");
  EXPECT_EQ(verifier.size(), 43u);
  // Ties the two requests together: hashing the verifier sent to /token must give the challenge
  // sent earlier to the authorize page.
  EXPECT_EQ(sha256_url(verifier), value_in(authorize.pairs, "code_challenge"));

  auto grant = stored("oauth:google:ana@pelmora.test");
  // ASSERT, not EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(grant);
  auto tokens = mail::parse_stored_tokens(*grant);
  EXPECT_EQ(tokens.access_token, "acceso");
  EXPECT_EQ(tokens.refresh_token, "refresco");
  EXPECT_EQ(tokens.client_id, "el-cliente");

  auto pages = browser.pages();
  // One page for the stray favicon request and one for the real redirect. ASSERT stops the test
  // before pages[0] and pages[1] could be read out of range.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("No se pudo completar"), std::string::npos);
  EXPECT_NE(pages[1].find("Listo: podés volver a Pelmora"), std::string::npos);
  EXPECT_NE(pages[1].find("Cache-Control: no-store"), std::string::npos);
  // Searching the serialized answer covers its fields together, so the secret may not turn up in
  // the detail either.
  EXPECT_EQ(answer.dump().find("el-secreto"), std::string::npos);
}

TEST_F(OAuthSignIn, MicrosoftAndTheScopeCheck) {
  // SMTP.Send is left out of the granted scopes, so the first sign-in fails after the redirect;
  // adding it further down lets the second one through.
  provider.scope = "openid email offline_access https://outlook.office.com/IMAP.AccessAsUser.All";
  provider.id_claims = {{"email", "sin-arroba"}, {"preferred_username", "ana@contoso.test"}};
  // The language changes the browser page, which is in English below, but not the detail, which
  // stays in Spanish.
  Json answer = start("ana@contoso.test", "outlook", std::nullopt, "en-US");
  EXPECT_EQ(answer,
            (Json{{"ok", false},
                  {"code", "scope"},
                  {"detail",
                   "el proveedor dio el permiso sin el acceso al correo (https://outlook.office.com/SMTP.Send): "
                   "volvé a conectar y dejá tildado el permiso del buzón"},
                  {"email", nullptr},
                  {"reference", nullptr}}));
  // A refused scope leaves no grant behind, so the stored check at the end can pass only thanks to
  // the second sign-in.
  EXPECT_FALSE(stored("oauth:microsoft:ana@contoso.test"));
  // Without a tenant the path falls back to "common"; the second sign-in puts its own tenant
  // there.
  auto authorize = provider.last("/common/oauth2/v2.0/authorize");
  EXPECT_EQ(keys(authorize.pairs),
            (std::vector<std::string>{"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                                      "code_challenge_method", "prompt", "response_mode", "login_hint"}));
  EXPECT_EQ(value_in(authorize.pairs, "prompt"), "select_account");
  EXPECT_TRUE(value_in(authorize.pairs, "redirect_uri").starts_with("http://localhost:"));
  // The page answers the redirect alone, so it says "Done" although the scope check then turns the
  // sign-in down.
  EXPECT_NE(browser.last_page().find("Done: you can go back to Pelmora"), std::string::npos);

  // The leading space separates this scope from the previous one in the list.
  provider.scope += " https://outlook.office.com/SMTP.Send";
  Json second = start("ana@contoso.test", "microsoft", "contoso.onmicrosoft.com");
  EXPECT_EQ(second["ok"], true) << second.dump();
  EXPECT_EQ(second["email"], "ana@contoso.test");  // preferred_username: "email" has no "@"
  EXPECT_FALSE(provider.last("/contoso.onmicrosoft.com/oauth2/v2.0/token").pairs.empty());
  EXPECT_TRUE(stored("oauth:microsoft:ana@contoso.test"));
}

TEST_F(OAuthSignIn, RedirectsThatEndOrDoNot) {
  auto fails_with = [](const std::string& detail) {
    return Json{{"ok", false}, {"code", "oauth"}, {"detail", detail}, {"email", nullptr}, {"reference", nullptr}};
  };
  // Drops the first character and appends one, as "abc" would become "bcx": the length stays
  // right, so the state is refused for its content.
  provider.redirect_query = [](const std::string& state) { return "code=c&state=" + state.substr(1) + "x"; };
  EXPECT_EQ(start("ana@pelmora.test", "google"),
            fails_with("la respuesta del navegador no traía el estado que se pidió"));
  EXPECT_NE(browser.last_page().find("No se pudo completar"), std::string::npos);

  // With the right state an error does end the sign-in, and its bare code becomes the detail.
  provider.redirect_query = [](const std::string& state) { return "error=access_denied&state=" + state; };
  EXPECT_EQ(start("ana@pelmora.test", "google"), fails_with("access_denied"));

  // The description is form-encoded: each "+" comes back as a space, and the text follows the code
  // after a colon.
  provider.redirect_query = [](const std::string& state) {
    return "error=access_denied&error_description=El+usuario+dijo+que+no&state=" + state;
  };
  EXPECT_EQ(start("ana@pelmora.test", "google"), fails_with("access_denied: El usuario dijo que no"));

  // An error without our state is someone else's page: the sign-in goes on.
  provider.redirect_query = [](const std::string& state) { return "code=c&state=" + state; };
  // Compare the first case: a foreign state next to a code ends the sign-in, but next to an error
  // it does not.
  browser.stray = {"/?error=access_denied&state=otro"};
  EXPECT_EQ(start("ana@pelmora.test", "google")["ok"], true);

  // The redirect set above is still the good one, so the flow reaches the token endpoint and fails
  // there.
  provider.token_status = 400;
  browser.stray.clear();
  Json refused = start("ana@pelmora.test", "google");
  EXPECT_EQ(refused["code"], "oauth");
  // The refused request carried both client id and secret, so neither may be echoed in the
  // failure.
  EXPECT_EQ(refused.dump().find("el-secreto"), std::string::npos);
  EXPECT_EQ(refused.dump().find("el-cliente"), std::string::npos);
}

TEST_F(OAuthSignIn, NobodyComesBack) {
  browser.follow = false;
  // Shortens the wait so the test ends soon; the fixture's destructor puts it back.
  mail::set_oauth_wait_for_tests(std::chrono::milliseconds(300));
  Json answer = start("ana@pelmora.test", "google");
  EXPECT_EQ(answer["detail"], "nadie volvió del navegador: la autorización no se completó");
  EXPECT_EQ(browser.opened.size(), 1u);
}

TEST_F(OAuthSignIn, Revocation) {
  // Writes a grant straight into the keyring, without a sign-in, and returns its reference. The
  // expiry of 1 is long past, which does not keep the token from being sent for revocation.
  auto grant = [&](const std::string& which, std::optional<std::string> refresh) {
    mail::Tokens t;
    t.provider = which;
    t.client_id = "c";
    t.refresh_token = refresh;
    t.access_token = "acceso";
    t.expires_at = 1;
    std::string reference = "oauth:" + which + ":ana@x";
    mail::credential_set(fake.keyring, reference, mail::serialize_tokens(t));
    return reference;
  };
  auto ok = [](const std::string& detail, const std::string& reference) {
    return Json{{"ok", true}, {"code", "ok"}, {"detail", detail}, {"email", nullptr}, {"reference", reference}};
  };
  std::string google = grant("google", "refresco");
  EXPECT_EQ(mail::mail_oauth_revoke(app, google), ok("el permiso se revocó en el proveedor", google));
  // When the grant has both tokens, the refresh token is the one revoked.
  EXPECT_EQ(value_in(provider.last("/revoke").pairs, "token"), "refresco");
  EXPECT_FALSE(stored(google));

  grant("google", std::nullopt);
  // A refusal by the provider still answers ok: its body becomes the detail and the local grant is
  // deleted all the same.
  provider.revoke_status = 400;
  Json failed = mail::mail_oauth_revoke(app, google);
  EXPECT_EQ(failed["ok"], true);
  EXPECT_TRUE(failed["detail"].get<std::string>().starts_with("{\"error\":\"invalid_token\"}")) << failed.dump();
  EXPECT_EQ(value_in(provider.last("/revoke").pairs, "token"), "refresco");  // the first request's
  EXPECT_EQ(value_in(provider.seen().back().pairs, "token"), "acceso");      // no refresh token: the access token
  EXPECT_FALSE(stored(google));

  // Microsoft has no revocation endpoint here, so the grant is just deleted locally and the detail
  // tells the user that the permission stands.
  std::string microsoft = grant("microsoft", "refresco");
  EXPECT_EQ(mail::mail_oauth_revoke(app, microsoft),
            ok("microsoft no revoca por aplicación: el permiso sigue concedido en tu cuenta", microsoft));
  EXPECT_FALSE(stored(microsoft));
  // Revoking a reference with no stored grant succeeds too, so repeating the command does no harm.
  EXPECT_EQ(mail::mail_oauth_revoke(app, "oauth:google:nadie@x"),
            ok("el token se borró de acá", "oauth:google:nadie@x"));
  // A reference of another kind is refused as a configuration error, and the answer does not
  // repeat it.
  EXPECT_EQ(mail::mail_oauth_revoke(app, "account:ana@x"), (Json{{"ok", false},
                                                                 {"code", "config"},
                                                                 {"detail", "esta credencial no es de OAuth"},
                                                                 {"email", nullptr},
                                                                 {"reference", nullptr}}));
}

}  // namespace
}  // namespace pelmora::testing
