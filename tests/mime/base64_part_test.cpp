/*
 * Sends attachments through the MIME parser and compares the bytes, the sizes and the base64 text
 * that come back. The parameterised test encodes a generated blob, wraps it in one line shape, and
 * parses the message three ways: in full, in the sync form, and with PartData::Base64. The other
 * tests cover the bits under the padding, sizes across transfer encodings, and messages whose
 * headers and body end their lines differently. blob_of and lines_of make the bodies for the
 * parameterised and the mixed line-end tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/mime_codec.h"
#include "mime/parser.h"

namespace pelmora::mail {
namespace {

// One shape of body. blob_size settles the padding through its remainder by 3, and line_width
// settles whether full lines hold whole quads. line_width must be above zero, because lines_of
// advances by it and would not finish otherwise.
struct Base64Case {
  const char* what;
  size_t blob_size;
  size_t line_width;
  const char* line_end;
  const char* stray;  // put into the middle of the first line, if any
};

// Gives the same bytes on every run: 7, 138, 13 and so on. As 131 is odd, any 256 bytes in a row
// take each value once, so the larger blobs hold NUL, CR, LF and high bytes.
std::string blob_of(size_t size) {
  std::string blob;
  for (size_t i = 0; i < size; ++i) blob += static_cast<char>((i * 131 + 7) & 0xFF);
  return blob;
}

// Ends every line with line_end, the last one included, so a boundary can follow directly. 1000
// bytes encode to 1336 characters, which at width 76 make 17 full lines and one of 44.
std::string lines_of(const std::string& b64, const Base64Case& c) {
  std::string out;
  for (size_t i = 0; i < b64.size(); i += c.line_width) {
    std::string line = b64.substr(i, c.line_width);
    // The stray text is inserted, not written over a character, so the payload is still complete.
    // In a 76-character line it lands after 38 characters, inside a quad; in a 64-character line
    // it lands after 32, between two quads.
    if (i == 0 && c.stray && line.size() > 2) line.insert(line.size() / 2, c.stray);
    out += line + c.line_end;
  }
  return out;
}

class Base64Part : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Part, AttachmentBytesComeBackExactly) {
  const Base64Case& c = GetParam();
  std::string blob = blob_of(c.blob_size);
  std::string message =
      std::string("From: a@example.test\r\nMIME-Version: 1.0\r\n") +
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhola\r\n" +
      "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=x.bin\r\n" +
      "Content-Transfer-Encoding: base64\r\n\r\n" + lines_of(base64_encode(blob), c) + "--b--\r\n";
  // A bare-LF body goes in a bare-LF message: the line end before a boundary is cut as the
  // message writes its line ends.
  if (std::string_view(c.line_end) == "\n")
    for (size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at)) message.erase(at, 1);
  auto result = parse_mime_message(message);
  // The ASSERTs stop the test before std::get would throw on the failure alternative, or before
  // attachments[0] would read an empty vector.
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(result)) << c.what;
  const auto& m = std::get<ParsedMessage>(result);
  ASSERT_EQ(m.attachments.size(), 1u) << c.what;
  EXPECT_EQ(m.attachments[0].data, blob) << c.what;
  EXPECT_EQ(m.attachments[0].size, blob.size()) << c.what;
  // The sync form counts the bytes without keeping them, and must count the same.
  ParsedMessageSync sync = parse_message(message);
  ASSERT_EQ(sync.attachments.size(), 1u) << c.what;
  EXPECT_EQ(sync.attachments[0].size, blob.size()) << c.what;
  // Kept as base64 where the message's own text is what encoding the bytes writes (whole
  // quads on every line, nothing stray); decoded otherwise.
  auto as_base64 = parse_mime_message(message, PartData::Base64);
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(as_base64)) << c.what;
  const ParsedPart& part = std::get<ParsedMessage>(as_base64).attachments.at(0);
  // Widths 76 and 64 divide by 4, but 70 is 17 quads and two characters, so quads run across its
  // line ends and the part must come back decoded.
  const bool plain = c.line_width % 4 == 0 && !c.stray;
  ASSERT_EQ(part.base64.has_value(), plain) << c.what;
  // The comparison is with the encoder's output before lines_of cut it, so the line ends added
  // there must not appear in the kept text.
  if (plain) EXPECT_EQ(*part.base64, base64_encode(blob)) << c.what;
  else EXPECT_EQ(part.data, blob) << c.what;
  EXPECT_EQ(part.size, blob.size()) << c.what;
}

// Bits under the padding that decoding drops: encoding the bytes would not give the
// message's text back, so the part is kept decoded.
TEST(Base64PartText, PaddingBitsThatEncodingWouldNotWriteKeepThePartDecoded) {
  const struct {
    const char* body;
    const char* bytes;
    bool kept_as_text;
  } cases[] = {
      {"QQ==", "A", true}, {"QR==", "A", false}, {"QUI=", "AB", true}, {"QUJ=", "AB", false}, {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string message = std::string(
                                    "From: a@example.test\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
                                    "boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhola\r\n--b\r\n"
                                    "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                                    "filename=x\r\nContent-Transfer-Encoding: base64\r\n\r\n") +
                                c.body + "\r\n--b--\r\n";
    auto result = parse_mime_message(message, PartData::Base64);
    ASSERT_TRUE(std::holds_alternative<ParsedMessage>(result));
    const ParsedPart& part = std::get<ParsedMessage>(result).attachments.at(0);
    ASSERT_EQ(part.base64.has_value(), c.kept_as_text);
    if (c.kept_as_text) EXPECT_EQ(*part.base64, base64_encode(c.bytes));
    else EXPECT_EQ(part.data, c.bytes);
    EXPECT_EQ(part.size, std::string(c.bytes).size());
  }
}

// Sizes are compared with the full record's data, not with literals, so the test catches the two
// forms drifting apart. The text part shows why it matters: se=F1or is 5 bytes in iso-8859-1 but 6
// in UTF-8, so both forms must count at the same stage.
TEST(PartSizes, SyncFormSizesEqualTheFullRecordsForEveryEncoding) {
  const std::string head =
      "From: a@example.test\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nhola\r\n";
  // Stops after the disposition line, so the transfer encoding appended to it is still a header of
  // the same part.
  const std::string part =
      "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=x\r\n";
  const std::string message =
      head + part + "Content-Transfer-Encoding: 7bit\r\n\r\nplain bytes\r\nsecond line\r\n" + part +
      "Content-Transfer-Encoding: binary\r\n\r\n\x01\x02\xff\r\n" + part +
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9 soft=\r\nbreak=3D\r\n" + part +
      "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\nREVG\r\n" + part +
      "Content-Transfer-Encoding: base64\r\n\r\nQU JD!REVGRw==\r\n" + part +
      "Content-Transfer-Encoding: x-unknown\r\n\r\nsome bytes\r\n" +
      "--b\r\nContent-Type: text/plain; charset=iso-8859-1; name=t.txt\r\nContent-Disposition: attachment\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nse=F1or\r\n"
      "--b\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\nSubject: dentro\r\n\r\ncuerpo\r\n"
      "--b--\r\n";
  auto full = parse_mime_message(message);
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(full));
  const auto& parts = std::get<ParsedMessage>(full).attachments;
  ParsedMessageSync sync = parse_message(message);
  // Six parts built from the shared headers, the named text part and the enclosed message. The
  // opening text is the body and is not counted.
  ASSERT_EQ(parts.size(), 8u);
  ASSERT_EQ(sync.attachments.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(sync.attachments[i].size, parts[i].data.size()) << "part " << i;
    EXPECT_EQ(sync.attachments[i].name, parts[i].name) << "part " << i;
    EXPECT_EQ(sync.attachments[i].mime, parts[i].mime) << "part " << i;
  }
  EXPECT_EQ(parts[3].data, "ABCDEF");
  // The space and the "!" in QU JD!REVGRw== must be skipped, which leaves QUJDREVGRw==.
  EXPECT_EQ(parts[4].data, "ABCDEFG");
}

// Headers in CRLF and a body in bare LF, as some gateways pass mail on: the line end before
// a boundary is one byte here, and no byte of the part may go with it.
TEST(MixedLineEnds, PartsKeepTheirLastBytes) {
  std::string blob = blob_of(1001);
  // lines_of reads only the width, the line end and the stray text, so the blob size of 0 has no
  // effect here.
  std::string body = lines_of(base64_encode(blob), Base64Case{"", 0, 76, "\n", nullptr});
  // With "\r\n" the two boundaries of one message follow different line ends. Cutting two bytes
  // before a boundary that follows a bare LF would take the final "=" of the base64, or the "o" of
  // "mundo".
  for (const char* text_end : {"\n", "\r\n"}) {
    std::string message =
        std::string("From: a@example.test\r\nMIME-Version: 1.0\r\n") +
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n" + "hola mundo" +
        text_end + "--b\r\nContent-Type: application/octet-stream\r\n" +
        "Content-Disposition: attachment; filename=x.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n" + body +
        "--b--\r\n";
    auto result = parse_mime_message(message);
    ASSERT_TRUE(std::holds_alternative<ParsedMessage>(result));
    const auto& m = std::get<ParsedMessage>(result);
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].data, blob);
    EXPECT_EQ(m.attachments[0].size, blob.size());
    EXPECT_NE(m.text.value_or("").find("hola mundo"), std::string::npos) << m.text.value_or("");
  }
}

// The remainders by 3 cover every padding: 1 and 1000 leave two pads, 2, 1001 and 500 leave one,
// and 3, 1002 and 501 leave none. Tests are named by index because GoogleTest names cannot hold
// the spaces and commas of the descriptions.
INSTANTIATE_TEST_SUITE_P(Shapes, Base64Part,
                         ::testing::Values(Base64Case{"one byte, two pads", 1, 76, "\r\n", nullptr},
                                           Base64Case{"two bytes, one pad", 2, 76, "\r\n", nullptr},
                                           Base64Case{"whole quads", 3, 76, "\r\n", nullptr},
                                           Base64Case{"many lines, last padded", 1000, 76, "\r\n", nullptr},
                                           Base64Case{"many lines, bare LF", 1001, 76, "\n", nullptr},
                                           Base64Case{"lines not in quads", 1002, 70, "\r\n", nullptr},
                                           Base64Case{"a space inside a line", 500, 76, "\r\n", " "},
                                           Base64Case{"a stray symbol inside a line", 501, 64, "\r\n", "!"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace pelmora::mail
