// The libsecret keyring against a real gnome-keyring. These tests need the
// session that tests/servers/with-keyring sets up (their own CTest entry runs
// them there); elsewhere they skip, except the one that wants no keyring.
#include "platform/secret_keyring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "auth/credentials.h"
#include "commands/mail_credentials.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"

namespace pelmora {
namespace {

// Only the variable's presence counts; an empty value also means a session.
bool in_keyring_session() { return std::getenv("PELMORA_KEYRING_SESSION") != nullptr; }

struct ToolResult {
  // The raw value from pclose, not a decoded exit code; the tests only compare it with 0.
  int status;
  std::string output;
};

// secret-tool, as a user would inspect the keyring.
ToolResult secret_tool(const std::string& arguments, const std::string& input = "") {
  // The arguments reach the shell unquoted, so a reference with spaces or shell characters would
  // be split or interpreted. Error text is dropped, which keeps the output equal to the bare
  // secret.
  std::string command = "secret-tool " + arguments + " 2>/dev/null";
  // The input sits between single quotes and must not contain one. printf '%s' adds no newline, so
  // the stored secret is exactly the input.
  if (!input.empty()) command = "printf '%s' '" + input + "' | " + command;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> chunk;
  while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), got);
  // Comes after reading to the end of the output: pclose waits for the command, which could
  // otherwise still be writing.
  int status = pclose(pipe);
  return {status, output};
}

// Joins the real keyring to the fake versions of everything else an App needs. Members are built
// in the order they are declared, so app must stay last: it is initialised from the others.
class SecretKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The members are already built when this skips, so constructing a SecretKeyring must work
    // without a running service.
    if (!in_keyring_session()) GTEST_SKIP() << "needs tests/servers/with-keyring";
  }
  SecretKeyring keyring;
  testing::TempDir dir;
  testing::FakeApp fake{dir.path()};
  App app{fake.shell, fake.dialogs, fake.opener, keyring, fake.clock, fake.states};
};

TEST_F(SecretKeyringTest, RoundTripSeenBySecretTool) {
  EXPECT_EQ(mail::mail_credential_has(app, "account:ana@example.org"), false);
  // Saved with capitals and looked up in lower case below: the reference is normalised before it
  // reaches the keyring. The has call further down shows that surrounding spaces are dropped too.
  mail::mail_credential_save(app, "account:Ana@Example.org", "contraseña €");
  EXPECT_EQ(secret_tool("lookup service Pelmora user account:ana@example.org").output, "contraseña €");
  EXPECT_EQ(mail::credential_get(keyring, "account:ana@example.org"), "contraseña €");
  EXPECT_EQ(mail::mail_credential_has(app, " account:ana@example.org "), true);

  mail::mail_credential_save(app, "account:ana@example.org", "otra");  // replaces
  EXPECT_EQ(secret_tool("lookup service Pelmora user account:ana@example.org").output, "otra");
  std::string items = secret_tool("search --all service Pelmora user account:ana@example.org").output;
  // secret-tool heads each item it prints with a path in brackets, so one '[' means one item. This
  // holds while neither the secret nor the attributes contain that character.
  EXPECT_EQ(std::count(items.begin(), items.end(), '['), 1) << items;  // replaced, not added
  mail::mail_credential_delete(app, "account:ana@example.org");
  EXPECT_NE(secret_tool("lookup service Pelmora user account:ana@example.org").status, 0);
  EXPECT_EQ(mail::mail_credential_has(app, "account:ana@example.org"), false);
  EXPECT_EQ(mail::mail_credential_delete(app, "account:ana@example.org"), nullptr);  // absent is fine
}

TEST_F(SecretKeyringTest, ReferencesWithAndWithoutPrefixes) {
  // A reference without a prefix is filed under "account:", while "OAuth:Google:" below keeps its
  // own and is only lowered. The secret is left as it is, capitals included.
  mail::mail_credential_save(app, "Bea@Example.org", "b");
  EXPECT_EQ(secret_tool("lookup service Pelmora user account:bea@example.org").output, "b");
  mail::mail_credential_save(app, "OAuth:Google:Bea@example.org", R"({"provider":"google","clientId":"c"})");
  EXPECT_EQ(secret_tool("lookup service Pelmora user oauth:google:bea@example.org").output,
            R"({"provider":"google","clientId":"c"})");
  EXPECT_EQ(secret_tool("store --label=x service Pelmora user scan:api", "clave-de-escaneo").status, 0);
  EXPECT_EQ(mail::credential_get(keyring, "SCAN:api"), "clave-de-escaneo");  // written by another tool
}

TEST_F(SecretKeyringTest, SizeRulesAndTheirSentences) {
  EXPECT_EQ(testing::failure_of([&] { mail::mail_credential_save(app, "pgp:keys", ""); }),
            "La credencial está vacía: no se guarda un secreto en blanco.");
  // One byte over the limit is refused; the exact limit is accepted at the end of this test, so
  // the bound is inclusive.
  EXPECT_EQ(
      testing::failure_of([&] { mail::mail_credential_save(app, "pgp:keys", std::string(kMaxSecretBytes + 1, 'k')); }),
      "El llavero rechazó la credencial: el secreto pasa de 1 MiB");
  // Far above the 2,560 bytes some stores allow: a Microsoft grant or a key list.
  std::string big(200'000, 'k');
  // A line break inside the secret must come back unchanged, not end it.
  big[1234] = '\n';
  mail::mail_credential_save(app, "pgp:keys", big);
  EXPECT_EQ(mail::credential_get(keyring, "pgp:keys"), big);
  mail::mail_credential_save(app, "pgp:keys", std::string(kMaxSecretBytes, 'm'));
  EXPECT_EQ(mail::credential_get(keyring, "pgp:keys")->size(), kMaxSecretBytes);
}

TEST_F(SecretKeyringTest, CallsFromManyThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    // Takes i by value, since the loop changes it while the threads run. Each thread has a
    // reference of its own, so it must read back what it just wrote, whatever the other five do
    // through the shared keyring.
    threads.emplace_back([this, i] {
      std::string ref = "account:hilo" + std::to_string(i) + "@example.org";
      for (int round = 0; round < 5; ++round) {
        mail::credential_set(keyring, ref, "s" + std::to_string(i) + "-" + std::to_string(round));
        EXPECT_EQ(mail::credential_get(keyring, ref), "s" + std::to_string(i) + "-" + std::to_string(round));
      }
    });
  }
  // Destroying a thread that was not joined would terminate the whole test program.
  for (auto& t : threads) t.join();
}

// Without any Secret Service the store cannot be opened.
TEST(SecretKeyringUnavailable, OpeningFailsWithTheSentence) {
  if (in_keyring_session()) GTEST_SKIP() << "a keyring is running here";
  // Must precede the first use of the keyring. It changes the environment of the whole process, so
  // tests run later in the same process see this address too.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelmora-bus", 1);
  SecretKeyring keyring;
  // The failure is expected from this first read, not from the constructor, which runs outside
  // failure_of.
  std::string text = testing::failure_of([&] { mail::credential_get(keyring, "account:a@b.c"); });
  EXPECT_EQ(text.rfind("No se pudo abrir el llavero del sistema: ", 0), 0u) << text;
  // Some cause must follow the fixed opening words.
  EXPECT_GT(text.size(), std::string("No se pudo abrir el llavero del sistema: ").size());
}

}  // namespace
}  // namespace pelmora
