/*
 * Checks the base64 encoder and decoder against each other and against fixed texts. The decoder is
 * held to a strict form: padding is required, the URL alphabet and whitespace are refused, and
 * unused bits must be zero. Refusals are compared by their full message, including the position,
 * so changing the wording or the order of the checks breaks these tests. The last test alters
 * valid texts one character at a time to show that no second spelling of the same bytes gets
 * through.
 */
#include "support/base64.h"

#include <gtest/gtest.h>

#include "app/command_error.h"

namespace pelmora::base64 {
namespace {

// Turns a refusal into its message. The fixed text for an accepted input matches none of the
// expected errors, so a wrongly accepted case fails with a readable difference.
std::string decode_failure(std::string_view text) {
  try {
    decode(text);
  } catch (const Failure& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  // RFC 4648 vectors, plus every byte value.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(encode(bytes), text);
    EXPECT_EQ(decode(text), bytes);
  }
  // All 256 values in one string, so zero bytes and bytes above 0x7F are covered, where a signed
  // char could go wrong.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(decode(encode(all)), all);
  // The bits 111110 111111 1111(00) give the symbols 62, 63 and 60, which reaches both characters
  // outside letters and digits.
  EXPECT_EQ(encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
  // The length is judged before the characters: nine characters with a newline report the length,
  // eight report the newline's position. For leftover bits, "Zh==" ends in h = 33 = 100001, of
  // which one byte uses the top two bits, so the remaining 0001 must be refused.
  const std::pair<std::string_view, const char*> cases[] = {
      {"Zm9", "base64 no válido: la longitud 3 no es múltiplo de 4"},
      {"Zg", "base64 no válido: la longitud 2 no es múltiplo de 4"},
      {"Zm9vY", "base64 no válido: la longitud 5 no es múltiplo de 4"},
      {"Zm=v", "base64 no válido: relleno \"=\" fuera de lugar en la posición 2"},
      {"Zg==Zg==", "base64 no válido: relleno \"=\" fuera de lugar en la posición 2"},
      {"Z===", "base64 no válido: relleno \"=\" fuera de lugar en la posición 1"},
      {"====", "base64 no válido: relleno \"=\" fuera de lugar en la posición 0"},
      {"Zm9 ", "base64 no válido: carácter de byte 0x20 no permitido en la posición 3"},
      {"Zm9v\nYmFy", "base64 no válido: la longitud 9 no es múltiplo de 4"},
      {"Zm9\nYmFy", "base64 no válido: carácter de byte 0x0A no permitido en la posición 3"},
      {"Zm-_", "base64 no válido: carácter \"-\" no permitido en la posición 2"},  // URL alphabet
      {"Zh==", "base64 no válido: el último símbolo deja bits sobrantes en la posición 1"},
      {"Zm9=", "base64 no válido: el último símbolo deja bits sobrantes en la posición 2"},
      {"Zm8", "base64 no válido: la longitud 3 no es múltiplo de 4"},  // padding is required
      {std::string_view("Zg\0=", 4), "base64 no válido: carácter de byte 0x00 no permitido en la posición 2"},
      {"Zm9v\xc3\xb1YQ==", "base64 no válido: la longitud 10 no es múltiplo de 4"},
      {"Zm\xc3\xb1", "base64 no válido: carácter de byte 0xC3 no permitido en la posición 2"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(decode_failure(text), error) << text;
}

// Canonical means one text per byte string: whatever the decoder accepts must be
// exactly what the encoder writes for the decoded bytes.
TEST(Base64, EveryAcceptedTextIsTheEncodingOfItsBytes) {
  // Holds the 64 symbols, the padding sign, two kinds of whitespace and the two URL symbols.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n-_";
  // Lengths 0 to 7 cover each remainder by three, and so texts with no, one and two padding signs.
  for (std::size_t length = 0; length <= 7; ++length) {
    std::string bytes;
    // Spreads the values over the byte range; larger sums wrap, as 37 * 6 + 11 * 7 = 299 becomes
    // 43.
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(37 * i + 11 * length);
    const std::string text = encode(bytes);
    ASSERT_EQ(decode(text), bytes);
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char c : alphabet) {
        std::string mutated = text;
        mutated[at] = c;
        // A refusal is a fine outcome for a changed text. Just an accepted one has to encode back
        // to itself.
        try {
          EXPECT_EQ(encode(decode(mutated)), mutated);
        } catch (const Failure&) {
        }
      }
    }
  }
}

}  // namespace
}  // namespace pelmora::base64
