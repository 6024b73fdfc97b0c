/*
 * Runs the PGP key commands and pgp_verify against a fake app whose keyring holds the key list as
 * one JSON string. Importing adds to that string or refreshes an entry in it, listing reads it
 * back without the armour, and verifying looks up the signer in it. Refused commands are checked
 * through the text of their failure, whereas pgp_verify reports trouble in the status it returns.
 * Time comes from a fake clock, which the tests move by hand.
 */
#include <gtest/gtest.h>

#include "app/command_error.h"
#include "commands/pgp.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "fixtures.h"
#include "mime/mime_codec.h"
#include "mime/parser.h"
#include "mime/pgp/pgp.h"

namespace pelmora::mail {
namespace {

using testing::failure_of;
using testing::read_mime_fixture;

// The last 16 digits, 6F43DBA33CB1F0F1, are the keyId that the commands report for this key.
constexpr const char* kAnaFingerprint = "F6219BE927DF9C26370522736F43DBA33CB1F0F1";
constexpr const char* kOtroFingerprint = "3A0BD1D6EF1757B5D47797C2F226668F909621FB";
constexpr const char* kSubFingerprint = "FD70E6E150F707235A8B92A2EFBEB7CC4F910C64";

// The order of the members matters: fake is built from the path of dir, and app refers into fake.
class PgpKeys : public ::testing::Test {
 protected:
  pelmora::testing::TempDir dir;
  pelmora::testing::FakeApp fake{dir.path()};
  App& app = fake.app;

  std::string entry() { return fake.keyring.entries[{"Pelmora", "pgp:keys"}]; }
  // Writes the raw string past the key commands, which lets a test plant a list they would not
  // produce.
  void set_entry(const std::string& text) { fake.keyring.entries[{"Pelmora", "pgp:keys"}] = text; }
};

TEST_F(PgpKeys, ImportListAndForget) {
  EXPECT_EQ(pgp_keys(app), Json::array());
  // The added newlines are trimmed before storing. The clock has not been moved yet, so addedAt is
  // its starting value.
  Json ana = pgp_key_import(app, "\n" + read_mime_fixture("pgp/ana.pub.asc") + "\n");
  EXPECT_EQ(ana.dump(),
            std::string(R"({"fingerprint":")") + kAnaFingerprint +
                R"(","keyId":"6F43DBA33CB1F0F1","user":"Ana Firma <ana@example.test>","addedAt":1765000000000})");
  fake.clock.now = 1'765'000'000'500;
  pgp_key_import(app, read_mime_fixture("pgp/otro.pub.asc"));
  Json list = pgp_keys(app);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["fingerprint"], kAnaFingerprint);
  EXPECT_EQ(list[1]["fingerprint"], kOtroFingerprint);
  EXPECT_FALSE(list[0].contains("armor"));

  // The stored entry keeps the trimmed armour and all five keys in order.
  Json stored = Json::parse(entry());
  EXPECT_EQ(stored[0]["armor"], trim_text(read_mime_fixture("pgp/ana.pub.asc")));
  EXPECT_EQ(stored[1]["addedAt"], 1'765'000'000'500ULL);

  // Importing again keeps the place, with the new time.
  fake.clock.now = 1'765'000'009'000;
  // The fingerprint decides whether a key is already there, so a second import replaces the entry
  // instead of adding a third.
  pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc"));
  list = pgp_keys(app);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["fingerprint"], kAnaFingerprint);
  EXPECT_EQ(list[0]["addedAt"], 1'765'000'009'000ULL);

  // Lower case removes nothing but still answers null and writes the list back.
  EXPECT_TRUE(pgp_key_forget(app, ascii_lower(kAnaFingerprint)).is_null());
  EXPECT_EQ(pgp_keys(app).size(), 2u);
  EXPECT_TRUE(pgp_key_forget(app, kAnaFingerprint).is_null());
  list = pgp_keys(app);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["fingerprint"], kOtroFingerprint);
}

TEST_F(PgpKeys, AKeyWithoutUserIdIsStoredWithoutAName) {
  // The fingerprint is computed from the key itself and not from its user id, so it equals that of
  // the key in otro.pub.asc.
  Json key = pgp_key_import(app, read_mime_fixture("pgp/no-user-id.pub.asc"));
  EXPECT_EQ(key["user"], "Clave sin nombre");
  EXPECT_EQ(key["fingerprint"], kOtroFingerprint);
}

// Starting from an empty entry lets the last check show that none of the refused imports wrote to
// the keyring.
TEST_F(PgpKeys, ImportRefusals) {
  set_entry("");
  // The private key header is recognised in lower case too, and gets its own message instead of
  // the general one about unreadable keys.
  EXPECT_EQ(failure_of([&] { pgp_key_import(app, "-----begin pgp private key block-----\nabc"); }),
            "Esto es una clave privada: Pelmora sólo guarda claves públicas para verificar.");
  const char* not_keys[] = {"hola", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nnada\n-----END PGP PUBLIC KEY BLOCK-----"};
  for (const char* text : not_keys)
    EXPECT_EQ(failure_of([&] { pgp_key_import(app, text); }).rfind("la clave pública no se pudo leer: ", 0), 0u)
        << text;
  // A signature block is not a key either.
  EXPECT_EQ(failure_of([&] {
              pgp_key_import(app, read_mime_fixture("pgp/detached-ana.asc"));
            }).rfind("la clave pública no se pudo leer: ", 0),
            0u);
  EXPECT_EQ(entry(), "");
}

TEST_F(PgpKeys, BrokenListFailsEveryKeyCommandButVerifyGoesOnWithoutKeys) {
  // Three ways to be broken: text that is not JSON, JSON that is not a list, and a list whose
  // entry lacks a field. Prefixes are compared because more detail may follow.
  const std::pair<const char*, const char*> broken[] = {
      {"{nope", "la lista de claves del llavero está rota: "},
      {R"({"a":1})", "la lista de claves del llavero está rota: invalid type: map, expected a sequence"},
      {R"([{"fingerprint":"F","keyId":"K","user":"U","armor":"A"}])",
       "la lista de claves del llavero está rota: missing field `addedAt`"},
  };
  for (const auto& [text, prefix] : broken) {
    set_entry(text);
    EXPECT_EQ(failure_of([&] { pgp_keys(app); }).rfind(prefix, 0), 0u) << text;
    EXPECT_EQ(failure_of([&] { pgp_key_forget(app, "F"); }).rfind(prefix, 0), 0u) << text;
    // Import has to read the list before it writes. Starting afresh on a read error would
    // overwrite the stored text, which the next check rules out.
    EXPECT_EQ(failure_of([&] { pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc")); }).rfind(prefix, 0), 0u);
    EXPECT_EQ(entry(), text);  // nothing written
    // Verification treats a list it cannot read like an empty one and still answers with a status.
    Json status = pgp_verify(app, read_mime_fixture("pgp/clearsigned-ana.asc"), std::nullopt);
    EXPECT_EQ(status["detail"], "no hay ninguna clave pública importada");
  }
  // An entry of nothing but spaces counts as an empty list, not as a broken one.
  set_entry("   ");
  EXPECT_EQ(pgp_keys(app), Json::array());
}

TEST_F(PgpKeys, KeyringFailuresPassThrough) {
  // Both get and set throw here, so the message that comes out tells which of them ran first:
  // import fails with the read error.
  struct FailingKeyring : Keyring {
    std::optional<std::string> get(const std::string&, const std::string&) override {
      throw KeyringError(false, "sin respuesta");
    }
    void set(const std::string&, const std::string&, const std::string&) override {
      throw KeyringError(false, "sin espacio");
    }
    bool remove(const std::string&, const std::string&) override { return false; }
  } failing;
  App broken{fake.shell, fake.dialogs, fake.opener, failing, fake.clock, fake.states};
  EXPECT_EQ(failure_of([&] { pgp_keys(broken); }), "El llavero no pudo contestar: sin respuesta");
  EXPECT_EQ(failure_of([&] { pgp_key_import(broken, read_mime_fixture("pgp/ana.pub.asc")); }),
            "El llavero no pudo contestar: sin respuesta");
  // Only writing fails, reading is inherited from the fake, so import gets as far as saving and
  // reports the refusal to store.
  struct WriteFailing : pelmora::testing::FakeKeyring {
    void set(const std::string&, const std::string&, const std::string&) override {
      throw KeyringError(false, "sin espacio");
    }
  } write_failing;
  App read_only{fake.shell, fake.dialogs, fake.opener, write_failing, fake.clock, fake.states};
  EXPECT_EQ(failure_of([&] { pgp_key_import(read_only, read_mime_fixture("pgp/ana.pub.asc")); }),
            "El llavero rechazó la credencial: sin espacio");
  EXPECT_EQ(pgp_keys(read_only), Json::array());
}

TEST_F(PgpKeys, VerifyInlineSignatures) {
  std::string signed_block = read_mime_fixture("pgp/clearsigned-ana.asc");
  // The same block is checked three times as keys are added: no keys at all, only another person's
  // key, then the signer's key.
  EXPECT_EQ(pgp_verify(app, signed_block, std::nullopt).dump(),
            R"({"state":"unknown-key","detail":"no hay ninguna clave pública importada"})");

  pgp_key_import(app, read_mime_fixture("pgp/otro.pub.asc"));
  EXPECT_EQ(pgp_verify(app, signed_block, std::nullopt).dump(),
            R"({"state":"unknown-key","detail":"la firma es de una clave que no está importada"})");

  pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc"));
  const std::string ana_fields = std::string(R"("keyId":"6F43DBA33CB1F0F1","fingerprint":")") + kAnaFingerprint + "\"";
  // A detached signature of only white space counts as none, so the block is still verified as
  // inline.
  EXPECT_EQ(pgp_verify(app, signed_block, "  \n").dump(),
            R"({"state":"valid","signer":"Ana Firma <ana@example.test>",)" + ana_fields +
                R"(,"method":"inline","detail":"el texto coincide con la firma"})");

  // The altered text still names its signer, because the key was found, but the status carries no
  // method.
  std::string changed = signed_block;
  changed.replace(changed.find("Fin."), 4, "Fin!");
  EXPECT_EQ(pgp_verify(app, changed, std::nullopt).dump(),
            R"({"state":"invalid","signer":"Ana Firma <ana@example.test>",)" + ana_fields +
                R"(,"detail":"el texto no coincide con la firma"})");

  // Text without a signed block is invalid rather than unknown-key, even with keys imported.
  Json unreadable = pgp_verify(app, "hola", std::nullopt);
  EXPECT_EQ(unreadable["state"], "invalid");
  EXPECT_EQ(unreadable["detail"].get<std::string>().rfind("el bloque firmado no se pudo leer: ", 0), 0u);
}

TEST_F(PgpKeys, VerifyWithASigningSubkey) {
  pgp_key_import(app, read_mime_fixture("pgp/sub.pub.asc"));
  Json status = pgp_verify(app, read_mime_fixture("pgp/clearsigned-sub.asc"), std::nullopt);
  EXPECT_EQ(status["state"], "valid");
  EXPECT_EQ(status["fingerprint"], kSubFingerprint);  // the primary key's, not the subkey's
  // A failed check made with the subkey must also report the primary key's fingerprint.
  std::string changed = read_mime_fixture("pgp/clearsigned-sub.asc");
  changed.replace(changed.find("Hola"), 4, "Chau");
  status = pgp_verify(app, changed, std::nullopt);
  EXPECT_EQ(status["state"], "invalid");
  EXPECT_EQ(status["detail"], "el texto no coincide con la firma");
  EXPECT_EQ(status["fingerprint"], kSubFingerprint);
}

TEST_F(PgpKeys, VerifyDetachedSignatures) {
  std::string data = read_mime_fixture("pgp/detached-data.txt");
  std::string sig = read_mime_fixture("pgp/detached-ana.asc");
  EXPECT_EQ(pgp_verify(app, data, sig)["detail"], "no hay ninguna clave pública importada");
  pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc"));
  Json valid = pgp_verify(app, data, sig);
  EXPECT_EQ(valid["state"], "valid");
  EXPECT_EQ(valid["method"], "detached");
  EXPECT_EQ(valid["signer"], "Ana Firma <ana@example.test>");
  // One extra byte is enough, since a detached signature covers the data exactly as given.
  Json changed = pgp_verify(app, data + "x", sig);
  EXPECT_EQ(changed["state"], "invalid");
  EXPECT_EQ(changed["detail"], "el texto no coincide con la firma");
  // The right key is imported by now, so this failure comes from the signature text alone.
  Json garbage = pgp_verify(app, data, "-----BEGIN PGP SIGNATURE-----\n\nxx\n-----END PGP SIGNATURE-----\n");
  EXPECT_EQ(garbage["state"], "invalid");
  EXPECT_EQ(garbage["detail"].get<std::string>().rfind("la firma no se pudo leer: ", 0), 0u);
}

TEST_F(PgpKeys, PgpMimeMessageVerifiesFromWhatTheParserKept) {
  auto parsed = parse_mime_message(read_mime_fixture("pgp-mime-signed.eml"));
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(parsed));
  // This refers into parsed, which has to stay alive until pgp_verify has run. Both strings are
  // passed on unchanged, since a signature check depends on the exact bytes kept by the parser.
  const auto& block = *std::get<ParsedMessage>(parsed).pgp;
  pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc"));
  Json status = pgp_verify(app, block.armored, block.detached);
  EXPECT_EQ(status["state"], "valid");
  EXPECT_EQ(status["method"], "detached");
}

TEST_F(PgpKeys, AListOverTheKeyringLimitIsRefusedAndTheOldListStays) {
  pgp_key_import(app, read_mime_fixture("pgp/ana.pub.asc"));
  // The armour alone comes to 2000 * 600 = 1,200,000 bytes, above the 1 MiB limit of 1,048,576.
  // The save hands its failure back as a value instead of throwing.
  std::vector<StoredKey> many(2000, StoredKey{"F", "K", "U", std::string(600, 'a'), 1});
  auto failure = save_stored_keys(app.keyring, many);
  EXPECT_EQ(failure, "El llavero rechazó la credencial: el secreto pasa de 1 MiB");
  EXPECT_EQ(pgp_keys(app).size(), 1u);
}

}  // namespace
}  // namespace pelmora::mail
