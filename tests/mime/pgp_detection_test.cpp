/*
 * Checks what the parser makes of PGP content before a key is involved: the text to show, the
 * signature status, and the block kept in pgp for later verification. Messages come from fixtures
 * or from short bodies wrapped by with_body, and parse_full unwraps the result. The status is
 * provisional, since a signature that can be read is still reported as unknown-key.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "mime/parser.h"

namespace pelmora::mail {
namespace {

using testing::read_mime_fixture;

// A result of the wrong kind is recorded as a failure, and an empty message is returned so that
// the caller's checks still run.
ParsedMessage parse_full(const std::string& bytes) {
  auto result = parse_mime_message(bytes);
  EXPECT_TRUE(std::holds_alternative<ParsedMessage>(result));
  if (auto* m = std::get_if<ParsedMessage>(&result)) return *m;
  return {};
}

// With no Content-Type header the body counts as plain text, the MIME default.
std::string with_body(const std::string& body) { return "From: a@example.test\r\nSubject: p\r\n\r\n" + body; }

TEST(PgpDetection, EncryptedBodiesAreRemoved) {
  ParsedMessage m = parse_full(read_mime_fixture("encrypted.eml"));
  EXPECT_FALSE(m.text.has_value());
  EXPECT_FALSE(m.html.has_value());
  EXPECT_EQ(m.preview, "");
  ASSERT_TRUE(m.signature.has_value());
  EXPECT_EQ(serialize_pgp_status(*m.signature).dump(),
            R"({"state":"encrypted","detail":"el cuerpo está cifrado con PGP y no se descifra en este equipo"})");
  ASSERT_TRUE(m.pgp.has_value());
  EXPECT_NE(m.pgp->armored.find("-----BEGIN PGP MESSAGE-----"), std::string::npos);
  EXPECT_FALSE(m.pgp->detached.has_value());
}

TEST(PgpDetection, CleartextSignedShowsTheSignedTextAndKeepsTheBlock) {
  std::string block = read_mime_fixture("pgp/clearsigned-ana.asc");
  ParsedMessage m = parse_full(with_body(block));
  // Cleartext signing prefixes a line that starts with a dash with an extra "- ", so one such
  // prefix must be gone here while the line's own dash stays.
  EXPECT_EQ(m.text, "Hola, esto va firmado.\n- una linea con guion\nFin.\n");
  ASSERT_TRUE(m.pgp.has_value());
  EXPECT_EQ(m.pgp->armored, block);
  ASSERT_TRUE(m.signature.has_value());
  EXPECT_EQ(m.signature->state, "unknown-key");
  EXPECT_EQ(m.signature->detail, "hay firma en línea y todavía no se comprobó con una clave");
  EXPECT_FALSE(m.signature->method.has_value());
  EXPECT_EQ(m.preview, "Hola, esto va firmado. - una linea con guion Fin.");
}

TEST(PgpDetection, UnreadableBlocksAndOtherArmour) {
  struct Case {
    std::string body;
    const char* state;
    std::optional<std::string> detail;
  };
  // A signed block lacking its signature is invalid, while armour of another kind gives state none
  // without a detail.
  const Case cases[] = {
      {"-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nno signature here\r\n", "invalid",
       "el bloque firmado no se pudo leer"},
      {"-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n\r\nxyz\r\n", "none", std::nullopt},
  };
  for (const auto& c : cases) {
    ParsedMessage m = parse_full(with_body(c.body));
    ASSERT_TRUE(m.signature.has_value()) << c.body;
    EXPECT_EQ(m.signature->state, c.state);
    EXPECT_EQ(m.signature->detail, c.detail);
    ASSERT_TRUE(m.pgp.has_value());
    EXPECT_EQ(m.pgp->armored, c.body);
    EXPECT_EQ(m.text, c.body);  // the body stays as it came
  }
}

TEST(PgpDetection, PgpMimeSignatureKeepsTheSignedEntity) {
  ParsedMessage m = parse_full(read_mime_fixture("pgp-mime-signed.eml"));
  EXPECT_EQ(m.text, "Mensaje firmado con PGP/MIME.\r\nSegunda linea.");
  EXPECT_TRUE(m.attachments.empty());
  ASSERT_TRUE(m.pgp.has_value());
  // The signature covers the part's own headers as well as its body. The line break before the
  // next boundary belongs to the boundary, so it is left out.
  EXPECT_EQ(m.pgp->armored,
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
            "Mensaje firmado con PGP/MIME.\r\nSegunda linea.");
  ASSERT_TRUE(m.pgp->detached.has_value());
  // Searching backwards from position 0 can only match there, which makes this a starts-with test.
  EXPECT_EQ(m.pgp->detached->rfind("-----BEGIN PGP SIGNATURE-----", 0), 0u);
  ASSERT_TRUE(m.signature.has_value());
  EXPECT_EQ(serialize_pgp_status(*m.signature).dump(),
            R"({"state":"unknown-key","method":"detached",)"
            R"("detail":"hay una firma separada y todavía no se comprobó con una clave"})");
}

TEST(PgpDetection, GarbageDetachedSignatureIsInvalidAndNeedsATextBody) {
  // The container is multipart/mixed, yet the signature part is still taken out of the attachments
  // and kept as detached.
  const std::string garbage_sig =
      "Content-Type: multipart/mixed; boundary=g\r\n\r\n--g\r\nContent-Type: text/plain\r\n\r\ncuerpo\r\n"
      "--g\r\nContent-Type: application/pgp-signature\r\n\r\nno es una firma\r\n--g--\r\n";
  ParsedMessage m = parse_full(garbage_sig);
  ASSERT_TRUE(m.signature.has_value());
  EXPECT_EQ(m.signature->state, "invalid");
  EXPECT_EQ(m.signature->detail->rfind("la firma no se pudo leer: ", 0), 0u);
  EXPECT_FALSE(m.signature->method.has_value());
  ASSERT_TRUE(m.pgp.has_value());
  EXPECT_EQ(m.pgp->detached, "no es una firma");
  EXPECT_TRUE(m.attachments.empty());

  // With a PDF in place of the text there is nothing to pair the signature with, so neither pgp
  // nor a status is set.
  const std::string no_text =
      "Content-Type: multipart/mixed; boundary=g\r\n\r\n--g\r\nContent-Type: application/pdf\r\n\r\nx\r\n"
      "--g\r\nContent-Type: application/pgp-signature\r\n\r\nsig\r\n--g--\r\n";
  ParsedMessage bare = parse_full(no_text);
  EXPECT_FALSE(bare.pgp.has_value());
  EXPECT_FALSE(bare.signature.has_value());
}

}  // namespace
}  // namespace pelmora::mail
