// The pieces of the sign-in that need no browser: argument checks, redirect
// parsing, the identity token, the pages.
#include <gtest/gtest.h>

#include "auth/oauth.h"
#include "auth/oauth_provider.h"
#include "commands/mail_oauth.h"
#include "fakes/fake_app.h"

namespace pelmora::testing {
namespace {

TEST(OAuthPieces, ArgumentsRefusedBeforeAnything) {
  TempDir dir;
  FakeApp fake(dir.path());
  // A refusal is returned as a result with code "config", not thrown, and its email and reference
  // are null.
  auto refused = [](const std::string& detail) {
    return Json{{"ok", false}, {"code", "config"}, {"detail", detail}, {"email", nullptr}, {"reference", nullptr}};
  };
  // One bad argument per row: a blank address, one without "@", one with a line break, a blank
  // client, a provider that is not offered, and a tenant with a slash.
  struct Case {
    std::string email, provider, client, tenant, detail;
  } cases[] = {
      {"  ", "google", "c", "", "escribí la dirección del buzón antes de conectarlo"},
      {"ana", "google", "c", "", "escribí la dirección del buzón antes de conectarlo"},
      {"ana@x\nBcc: b@y", "google", "c", "", "escribí la dirección del buzón antes de conectarlo"},
      {"ana@x", "google", " ", "", "falta el identificador del cliente OAuth"},
      {"ana@x", "yahoo", "c", "", "ese proveedor no se conecta por OAuth desde acá"},
      {"ana@x", "microsoft", "c", "con/barra", "el inquilino tiene caracteres que no van"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mail::mail_oauth_start(fake.app, c.email, c.provider, c.client, c.tenant, std::nullopt, std::nullopt),
              refused(c.detail))
        << c.email << c.provider << c.tenant;
  // No row may get as far as opening the browser.
  EXPECT_TRUE(fake.opener.opened.empty());
}

TEST(OAuthPieces, RedirectParsing) {
  // A "%" without two hex digits after it stays as it is. "%C3%B1" is two bytes forming one
  // character, while a lone "%FF" is not valid UTF-8 and becomes the replacement character U+FFFD.
  struct Case {
    std::string in, out;
  } cases[] = {{"a%20b", "a b"}, {"a+b", "a b"},  {"100%", "100%"},
               {"%zz1", "%zz1"}, {"%C3%B1", "ñ"}, {"%FF", "\xEF\xBF\xBD"}};
  for (const auto& c : cases) EXPECT_EQ(mail::percent_decode(c.in), c.out) << c.in;
  // The empty piece is dropped, "state" gets an empty value and the first "code" wins over the
  // second. The last piece is split at its first literal "=" before decoding, so "%3D" stays part
  // of the key "x=y".
  auto pairs = mail::parse_redirect_request("code=1&&state&code=2&x%3Dy=z=w");
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"code", "1"}, {"state", ""}, {"x=y", "z=w"}}));
}

TEST(OAuthPieces, AddressFromIdentityToken) {
  // Only the middle part carries claims; padded builds it in standard base64 instead of the URL
  // form.
  auto token = [](const Json& claims, bool padded = false) {
    std::string part = padded ? base64::encode(claims.dump()) : base64url(claims.dump());
    return "h." + part + ".s";
  };
  EXPECT_EQ(mail::address_from_id_token(token({{"email", "a@x"}, {"upn", "b@x"}})), "a@x");
  // An email claim without "@" is passed over in favour of upn.
  EXPECT_EQ(mail::address_from_id_token(token({{"email", "nada"}, {"upn", "b@x"}})), "b@x");
  // These claims are 26 bytes, so the encoded part ends in one "=", which must be accepted.
  EXPECT_EQ(mail::address_from_id_token(token({{"email", "Ana+tag@x.test"}}, true)), "Ana+tag@x.test");
  EXPECT_EQ(mail::address_from_id_token(token({{"email", 5}})), std::nullopt);
  EXPECT_EQ(mail::address_from_id_token("sin-puntos"), std::nullopt);
  EXPECT_EQ(mail::address_from_id_token("h.!!!.s"), std::nullopt);
}

TEST(OAuthPieces, PagesAndTokens) {
  // The language is trimmed and compared without regard to case; the ones below, the empty one
  // included, get Spanish.
  for (const std::string language : {"en-US", "EN", " en "}) {
    EXPECT_NE(mail::browser_answer_page(language, true).find("<html lang=\"en\">"), std::string::npos) << language;
  }
  for (const std::string language : {"", "es-AR", "fr"}) {
    std::string page = mail::browser_answer_page(language, false);
    EXPECT_NE(page.find("<html lang=\"es\">"), std::string::npos) << language;
    EXPECT_NE(page.find("<h1>No se pudo completar</h1>"), std::string::npos);
  }
  // Unpadded base64 carries 6 bits a character: 32 bytes need 43 characters and 24 bytes exactly
  // 32.
  EXPECT_EQ(mail::random_token(32).size(), 43u);
  EXPECT_EQ(mail::random_token(24).size(), 32u);
  EXPECT_NE(mail::random_token(32), mail::random_token(32));
  // RFC 7636, appendix B.
  EXPECT_EQ(mail::pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_TRUE(mail::check_tenant("contoso.onmicrosoft.com-1"));
  EXPECT_FALSE(mail::check_tenant("a b"));
}

}  // namespace
}  // namespace pelmora::testing
