/*
 * Checks how mail secrets are named, kept in the keyring and turned into something a mail
 * connection can use. The first tests call the save, has and delete commands directly and through
 * a Dispatcher, comparing the exact sentences the user would read. The later ones write an entry
 * into a fake keyring and ask resolve_credential for it: a password comes back as stored, while an
 * OAuth grant is checked, refreshed when it is close to expiry and written back. Failures come
 * from BrokenKeyring's flags, or from a loopback token endpoint whose answer and status are set
 * before the call.
 */
#include "auth/credentials.h"

#include <gtest/gtest.h>

#include "net/mail_failure.h"

#include "app/dispatcher.h"
#include "auth/oauth_tokens.h"
#include "commands/mail_credentials.h"
#include "commands/mail_session.h"
#include "fakes/fake_app.h"
#include "servers/loopback_server.h"

namespace pelmora::mail {
namespace {

using testing::FakeApp;
using testing::LoopbackServer;
using testing::ServerPeer;
using testing::TempDir;

// Runs f and returns the text of the Failure it throws. If nothing is thrown the test is marked as
// failed but goes on with an empty text; an exception of another type passes through to the test
// framework.
template <typename F>
std::string command_failure(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.what();
  }
  ADD_FAILURE() << "no CredentialError thrown";
  return "";
}

// A keyring that fails where told to, with the store's own text.
class BrokenKeyring : public testing::FakeKeyring {
 public:
  // With its flag off each operation falls through to FakeKeyring, so entries stays usable from
  // the tests in both cases.
  std::optional<std::string> get(const std::string& s, const std::string& u) override {
    if (fail_get) throw KeyringError(opening, "no hay servicio");
    return FakeKeyring::get(s, u);
  }
  void set(const std::string& s, const std::string& u, const std::string& secret) override {
    if (fail_set) throw KeyringError(opening, "colección bloqueada");
    FakeKeyring::set(s, u, secret);
  }
  bool remove(const std::string& s, const std::string& u) override {
    if (fail_remove) throw KeyringError(opening, "sin permiso");
    return FakeKeyring::remove(s, u);
  }
  // The fail_ flags choose which operation throws. The value of opening travels inside the
  // KeyringError and decides whether the user reads that the keyring could not be opened or that
  // the operation itself failed.
  bool opening = false, fail_get = false, fail_set = false, fail_remove = false;
};

TEST(CredentialEntry, UserNamesFromReferences) {
  struct Case {
    std::string reference;
    std::string user;
  };
  const Case cases[] = {
      {"  account:Ana@Example.ORG ", "account:ana@example.org"},
      {"Account:Ana@example.org", "account:account:ana@example.org"},
      {"OAuth:Google:Ana@example.org", "oauth:google:ana@example.org"},
      {"scan:api", "scan:api"},
      {"PGP:keys", "pgp:keys"},
      {"Ana@Example.org", "account:ana@example.org"},
  };
  for (const Case& c : cases) {
    CredentialEntry entry = credential_entry(c.reference);
    EXPECT_EQ(entry.service, "Pelmora");
    EXPECT_EQ(entry.user, c.user) << c.reference;
  }
  EXPECT_EQ(command_failure([] { credential_entry(" \t"); }), "La cuenta no tiene referencia de credencial.");
  EXPECT_TRUE(is_oauth_reference(" OAUTH:microsoft:x"));
  // The prefix has to open the reference; "oauth:" further along does not count.
  EXPECT_FALSE(is_oauth_reference("account:oauth:x"));
}

TEST(CredentialCommands, SaveHasDeleteAndTheirSentences) {
  TempDir dir;
  FakeApp fake(dir.path());
  App& app = fake.app;
  EXPECT_EQ(mail_credential_has(app, "ana@example.org"), false);
  EXPECT_EQ(mail_credential_save(app, "account:ana@example.org", "s3cret"), nullptr);
  EXPECT_EQ(fake.keyring.entries.at({"Pelmora", "account:ana@example.org"}), "s3cret");
  EXPECT_EQ(mail_credential_has(app, "ANA@example.org"), true);

  // A refused save must not touch the secret saved earlier under the same reference.
  EXPECT_EQ(command_failure([&] { mail_credential_save(app, "account:ana@example.org", ""); }),
            "La credencial está vacía: no se guarda un secreto en blanco.");
  EXPECT_EQ(fake.keyring.entries.at({"Pelmora", "account:ana@example.org"}), "s3cret");  // left in place
  // Both arguments are empty here and the sentence is about the secret, so the secret is checked
  // before the reference.
  EXPECT_EQ(command_failure([&] { mail_credential_save(app, "", ""); }),
            "La credencial está vacía: no se guarda un secreto en blanco.");
  EXPECT_EQ(command_failure([&] { mail_credential_save(app, "  ", "x"); }),
            "La cuenta no tiene referencia de credencial.");

  EXPECT_EQ(mail_credential_save(app, "scan:api", " "), nullptr);  // spaces are a secret
  EXPECT_EQ(mail_credential_has(app, "scan:api"), true);
  // Put directly into the entries, because the save command refuses an empty secret.
  fake.keyring.entries[{"Pelmora", "pgp:keys"}] = "";
  EXPECT_EQ(mail_credential_has(app, "pgp:keys"), false);  // empty reads as none

  EXPECT_EQ(mail_credential_delete(app, "account:ana@example.org"), nullptr);
  EXPECT_EQ(mail_credential_delete(app, "account:ana@example.org"), nullptr);  // already gone
  EXPECT_EQ(mail_credential_has(app, "account:ana@example.org"), false);
}

TEST(CredentialCommands, StoreFailuresNameTheStore) {
  TempDir dir;
  FakeApp fake(dir.path());
  BrokenKeyring broken;
  // The same services as fake.app except for the keyring, so the commands run against the failing
  // one.
  App app{fake.shell, fake.dialogs, fake.opener, broken, fake.clock, fake.states};
  broken.fail_get = broken.fail_set = broken.fail_remove = true;
  EXPECT_EQ(command_failure([&] { mail_credential_has(app, "a"); }), "El llavero no pudo contestar: no hay servicio");
  EXPECT_EQ(command_failure([&] { mail_credential_save(app, "a", "x"); }),
            "El llavero rechazó la credencial: colección bloqueada");
  EXPECT_EQ(command_failure([&] { mail_credential_delete(app, "a"); }),
            "El llavero no pudo borrar la credencial: sin permiso");
  // A store that cannot be opened gives one common opening sentence, whichever command was asked.
  broken.opening = true;
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and the braced list could not be looped over.
  for (auto* command :
       {+[](App& a) { mail_credential_has(a, "r"); }, +[](App& a) { mail_credential_save(a, "r", "x"); },
        +[](App& a) { mail_credential_delete(a, "r"); }}) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the store's own detail open.
    EXPECT_EQ(command_failure([&] { command(app); }).rfind("No se pudo abrir el llavero del sistema: ", 0), 0u);
  }
}

class InlineRunner : public TaskRunner {
 public:
  // Runs the task on the caller's thread before returning, so a dispatched command has finished by
  // the time dispatch comes back.
  void spawn(std::function<void()> task) override { task(); }
};

TEST(CredentialCommands, ThroughTheDispatcherNoSecretComesBack) {
  TempDir dir;
  FakeApp fake(dir.path());
  InlineRunner runner;
  Dispatcher dispatcher(fake.app, runner);
  // The reply is written into a local by reference and returned straight away. This depends on
  // InlineRunner: with a runner that finished later, out would be returned unfilled and the reply
  // would write to a dead variable.
  auto call = [&](const char* name, Json args) {
    Outcome out;
    EXPECT_TRUE(dispatcher.dispatch("main", name, std::move(args), [&](Outcome o) { out = std::move(o); }));
    return out;
  };
  Outcome saved = call("mail_credential_save", {{"reference", "account:ana@example.org"}, {"secret", "s3cret"}});
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.value, nullptr);
  EXPECT_EQ(call("mail_credential_has", {{"reference", "account:ana@example.org"}}).value, true);
  // Through the dispatcher a command's Failure arrives as ok == false with its sentence in error,
  // not as an exception.
  Outcome empty = call("mail_credential_save", {{"reference", "x"}, {"secret", ""}});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "La credencial está vacía: no se guarda un secreto en blanco.");
  EXPECT_EQ(call("mail_credential_delete", {{"reference", "account:ana@example.org"}}).value, nullptr);
  EXPECT_EQ(call("mail_credential_has", {{"reference", "account:ana@example.org"}}).value, false);
}

// ----- resolve_credential -----

constexpr uint64_t kNow = 1'800'000'000;
const std::string kRef = "oauth:microsoft:ana@example.org";
// The same text as kRef, which is already trimmed and in lower case. A reference in another
// spelling must still lead to this entry.
const std::string kEntryUser = "oauth:microsoft:ana@example.org";

// A grant in which only the access token and its expiry, in seconds on the same scale as kNow,
// vary. The refresh token "r-old" is fixed, so a test can see whether a refresh kept it.
Tokens grant(std::optional<std::string> access, uint64_t expires_at) {
  return Tokens{"microsoft", "contoso", "client", std::nullopt, "r-old", std::move(access), expires_at, ""};
}

class ResolveCredential : public ::testing::Test {
 protected:
  // Writes into the entries directly, past set(), so fail_set does not get in the way of preparing
  // a test.
  void store(const Tokens& t) { keyring.entries[{"Pelmora", kEntryUser}] = serialize_tokens(t); }
  // Throws if the entry is missing, and reads through the same parser that store()'s format is
  // meant for.
  Tokens stored() { return parse_stored_tokens(keyring.entries.at({"Pelmora", kEntryUser})); }
  BrokenKeyring keyring;
};

TEST_F(ResolveCredential, PasswordsAndTheirFailures) {
  keyring.entries[{"Pelmora", "account:ana@example.org"}] = " pass word ";
  Credential c = resolve_credential(keyring, "account:ana@example.org", kNow);
  EXPECT_EQ(c.kind, Credential::Kind::password);
  EXPECT_EQ(c.text, " pass word ");  // exactly as stored

  struct Case {
    std::string reference;
    std::string code;
    std::string detail;
  };
  // A missing secret is a "config" error for a password but an "oauth" error for a grant, where
  // the user has to connect the account again.
  const Case cases[] = {
      {"  ", "config", "el buzón no tiene credencial guardada"},
      {"account:nadie@example.org", "config", "el llavero no tiene la clave de este buzón"},
      {kRef, "oauth", "el llavero no tiene el token de este buzón: volvé a conectar la cuenta"},
  };
  for (const Case& k : cases) {
    MailError e = failure_of([&] { resolve_credential(keyring, k.reference, kNow); });
    EXPECT_EQ(mail_error_word(e.code), k.code) << k.reference;
    EXPECT_EQ(e.detail, k.detail) << k.reference;
  }
  // The keyring's own failure is also "config", with the same sentence the has command gives.
  keyring.fail_get = true;
  MailError e = failure_of([&] { resolve_credential(keyring, "account:ana@example.org", kNow); });
  EXPECT_EQ(mail_error_word(e.code), "config");
  EXPECT_EQ(e.detail, "El llavero no pudo contestar: no hay servicio");
}

TEST_F(ResolveCredential, StoredGrantChecks) {
  // Valid JSON but not a complete grant; the detail must name the missing field.
  keyring.entries[{"Pelmora", kEntryUser}] = R"({"provider":"microsoft"})";
  MailError unreadable = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(unreadable.code), "config");
  EXPECT_EQ(unreadable.detail.rfind("el token guardado no se pudo leer: ", 0), 0u);
  EXPECT_NE(unreadable.detail.find("clientId"), std::string::npos);

  // The access token has an hour left, so expiry plays no part: the grant is refused because its
  // scope covers IMAP and lacks SMTP.
  Tokens no_smtp = grant("a", kNow + 3600);
  no_smtp.scope = "openid https://outlook.office.com/IMAP.AccessAsUser.All";
  store(no_smtp);
  MailError scope = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(scope.code), "scope");
  EXPECT_EQ(scope.detail,
            "el permiso guardado no incluye el acceso al correo (https://outlook.office.com/SMTP.Send): "
            "volvé a conectar la cuenta y dejá tildado el permiso del buzón");

  Tokens unknown = grant(std::nullopt, 0);
  unknown.provider = "yahoo";
  store(unknown);
  MailError provider = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(provider.code), "oauth");
  EXPECT_EQ(provider.detail, "el token guardado es de un proveedor desconocido: yahoo");

  // Expiring at kNow puts the grant inside the refresh window, and without a refresh token there
  // is nothing to renew it with.
  Tokens no_refresh = grant("a", kNow);
  no_refresh.refresh_token.reset();
  store(no_refresh);
  MailError refresh = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(refresh.code), "oauth");
  EXPECT_EQ(refresh.detail, "el proveedor no entregó un token de refresco: volvé a conectar la cuenta");
}

// A token endpoint that hands out "fresh" and counts requests.
class WithTokenEndpoint : public ResolveCredential {
 protected:
  // The provider base is set through a free function and not on an object of the test, so it is
  // pointed at this endpoint before each test and set again afterwards.
  void SetUp() override { set_provider_base_for_tests("http://127.0.0.1:" + std::to_string(endpoint.port())); }
  void TearDown() override { set_provider_base_for_tests(""); }
  // The handler reads answer and status at each request, so a test can change them between calls.
  // They are declared before endpoint and therefore outlive it.
  std::string answer = R"({"access_token":"fresh","expires_in":600})";
  int status = 200;
  LoopbackServer endpoint{[this](ServerPeer& peer) {
    if (!testing::read_http_request(peer)) return;
    peer.send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(answer.size()) +
              "\r\n\r\n" + answer);
  }};
};

TEST_F(WithTokenEndpoint, RefreshesWhenExpiringWithinSixtySeconds) {
  // The limit includes the sixtieth second: 61 seconds left is used as it is, with no connection
  // made, and 60 seconds left is refreshed.
  store(grant("still-good", kNow + 61));
  EXPECT_EQ(resolve_credential(keyring, kRef, kNow).text, "still-good");
  EXPECT_EQ(endpoint.accepted(), 0);
  EXPECT_EQ(stored().access_token, "still-good");

  store(grant("stale", kNow + 60));
  Credential c = resolve_credential(keyring, " OAuth:Microsoft:Ana@example.org ", kNow);
  EXPECT_EQ(c.kind, Credential::Kind::access_token);
  EXPECT_EQ(c.text, "fresh");
  EXPECT_EQ(endpoint.accepted(), 1);
  Tokens written = stored();  // written back at once, the old refresh token kept
  // The new expiry is the time passed in plus the answer's expires_in: 1,800,000,000 + 600.
  EXPECT_EQ(written, (Tokens{"microsoft", "contoso", "client", std::nullopt, "r-old", "fresh", kNow + 600, ""}));
  // The tenant kept in the grant, "contoso", becomes the first part of the token path.
  std::string request = endpoint.last_received();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /contoso/oauth2/v2.0/token HTTP/1.1");

  // A missing and an empty access token both force a refresh, although the expiry is still 9999
  // seconds away.
  for (std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    store(grant(none, kNow + 9999));  // no access token at all
    EXPECT_EQ(resolve_credential(keyring, kRef, kNow).text, "fresh");
  }
}

// Expiry is judged by the App's clock, not the machine's: a grant good for an hour at
// the App's time is used as it is; once the App's time is within 60 s of its end, it
// is refreshed.
TEST_F(WithTokenEndpoint, ExpiryFollowsTheAppClock) {
  TempDir dir;
  FakeApp fake(dir.path());
  // Built around the fixture's keyring, so that store() and resolve_credential see the same
  // entries.
  App app{fake.shell, fake.dialogs, fake.opener, keyring, fake.clock, fake.states};
  // The fake clock counts milliseconds and now_seconds gives seconds, hence the factor of 1000.
  fake.clock.now = static_cast<int64_t>(kNow) * 1000;
  EXPECT_EQ(now_seconds(app), kNow);
  store(grant("good-at-app-time", kNow + 3600));
  EXPECT_EQ(resolve_credential(app, kRef).text, "good-at-app-time");
  EXPECT_EQ(endpoint.accepted(), 0);
  // 3550 of the grant's 3600 seconds have passed, which leaves 50 and falls inside the 60 second
  // window.
  fake.clock.now = static_cast<int64_t>(kNow + 3550) * 1000;
  EXPECT_EQ(resolve_credential(app, kRef).text, "fresh");
  EXPECT_EQ(endpoint.accepted(), 1);
}

TEST_F(WithTokenEndpoint, RefusedRefreshAndUnstorableGrant) {
  // An expiry of 0 is long past, so the endpoint is asked.
  store(grant("stale", 0));
  status = 400;
  answer = R"({"error":"invalid_grant"})";
  MailError refused = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(refused.code), "oauth");
  // The provider's refusal is handed on word for word as the detail.
  EXPECT_EQ(refused.detail, answer);
  EXPECT_EQ(stored().access_token, "stale");  // nothing written

  status = 200;
  answer = R"({"access_token":"fresh"})";
  // The refresh itself succeeds this time and only the write fails. The call must then fail too,
  // instead of returning a token that was not stored.
  keyring.fail_set = true;
  MailError unstorable = failure_of([&] { resolve_credential(keyring, kRef, kNow); });
  EXPECT_EQ(mail_error_word(unstorable.code), "config");
  EXPECT_EQ(unstorable.detail, "El llavero rechazó la credencial: colección bloqueada");
}

}  // namespace
}  // namespace pelmora::mail
