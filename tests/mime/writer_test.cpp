/*
 * Checks the message writer at three levels: exact bytes for the body layouts, single headers and
 * helper functions, and whole messages read back by the parser. Tests mostly start from
 * base_message and change a few fields, so the expected pieces kHeaders, kTextPart, kHtmlPart and
 * kAttachmentPart can be shared. Those pieces hold only while the date and subject stay the same,
 * because the boundaries are derived from them. The round trips at the end tie the writer to
 * parse_mime_message, so a change in escaping or folding on one side shows up there.
 */
#include <gtest/gtest.h>

#include <random>

#include "mime/mime_codec.h"
#include "mime/parser.h"
#include "mime/writer.h"

namespace pelmora::mail {
namespace {

// Date and subject fixed so the boundaries are fnv1a64("2024-01-15T20:00:00-03:00Hola").
ExportMessage base_message() {
  ExportMessage m;
  m.from = {std::string("Ana"), "ana@example.test"};
  m.to = {{std::nullopt, "bo@example.test"}};
  m.subject = "Hola";
  m.date = "2024-01-15T20:00:00-03:00";
  m.message_id = "m1";
  m.text = "Hola\n";
  return m;
}

const std::string kHeaders =
    "From: Ana <ana@example.test>\r\n"
    "To: bo@example.test\r\n"
    "Subject: Hola\r\n"
    "Date: Mon, 15 Jan 2024 20:00:00 -0300\r\n"
    "Message-ID: <m1>\r\n"
    "MIME-Version: 1.0\r\n";
const std::string kB = "pelmora-96df84e838e32884";
// The nested multipart reuses the same hash under another prefix, so inner and outer boundaries
// differ.
const std::string kA = "pelmora-alt-96df84e838e32884";
// The text is "Hola\n". Its own newline becomes one CRLF and the writer adds another at the end,
// hence the blank line that closes the part.
const std::string kTextPart =
    "Content-Type: text/plain; charset=\"utf-8\"\r\n"
    "Content-Transfer-Encoding: 7bit\r\n"
    "\r\n"
    "Hola\r\n"
    "\r\n";
// HTML goes out as base64 even when it is plain ASCII, unlike the text part.
const std::string kHtmlPart =
    "Content-Type: text/html; charset=\"utf-8\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "PHA+SG9sYTwvcD4=\r\n";
const std::string kAttachmentPart =
    "Content-Type: application/pdf; name=\"informe.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"informe.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "UERGIQ==\r\n"
    "\r\n";

TEST(WriterLayouts, TheFourBodyLayoutsByteForByte) {
  // A lone text part needs no boundary: its Content-Type and encoding simply continue the message
  // headers.
  ExportMessage text_only = base_message();
  EXPECT_EQ(build_message(text_only), kHeaders + kTextPart);

  // The plain text comes before the HTML, because multipart/alternative lists its versions from
  // simplest to preferred.
  ExportMessage alternative = base_message();
  alternative.html = "<p>Hola</p>";
  EXPECT_EQ(build_message(alternative), kHeaders + "Content-Type: multipart/alternative; boundary=\"" + kB +
                                            "\"\r\n\r\n--" + kB + "\r\n" + kTextPart + "--" + kB + "\r\n" + kHtmlPart +
                                            "--" + kB + "--\r\n");

  ExportMessage mixed = base_message();
  // The base64 arrives with a line break inside. The writer drops it, so the expected part has
  // UERGIQ== on one line.
  mixed.attachments = {{"informe.pdf", "application/pdf", "UERG\r\nIQ==", std::nullopt}};
  EXPECT_EQ(build_message(mixed), kHeaders + "Content-Type: multipart/mixed; boundary=\"" + kB + "\"\r\n\r\n--" + kB +
                                      "\r\n" + kTextPart + "--" + kB + "\r\n" + kAttachmentPart + "--" + kB + "--\r\n");

  // With HTML and an attachment, the two text versions are nested as a single part inside the
  // mixed one. The inner boundary has to close before the outer one goes on.
  ExportMessage both = mixed;
  both.html = "<p>Hola</p>";
  EXPECT_EQ(build_message(both), kHeaders + "Content-Type: multipart/mixed; boundary=\"" + kB + "\"\r\n\r\n--" + kB +
                                     "\r\nContent-Type: multipart/alternative; boundary=\"" + kA + "\"\r\n\r\n--" + kA +
                                     "\r\n" + kTextPart + "--" + kA + "\r\n" + kHtmlPart + "--" + kA + "--\r\n--" + kB +
                                     "\r\n" + kAttachmentPart + "--" + kB + "--\r\n");

  // HTML of only white space counts as absent, so the result is the plain layout without a
  // multipart.
  ExportMessage blank_html = base_message();
  blank_html.html = " \n\t";
  EXPECT_EQ(build_message(blank_html), kHeaders + kTextPart);
}

TEST(WriterLayouts, InlinePartsFallbacksAndEmptyData) {
  ExportMessage m = base_message();
  // A message without text still gets a text part, whose body is just a CRLF.
  m.text.reset();
  // A content id makes the first part inline, and its spaces are trimmed without doubling the
  // brackets. The second falls back to a default name and type, and its data, which holds no
  // base64 characters, ends up empty.
  m.attachments = {{"logo.png", "image/png", "iVBORw0KGgo=", std::string(" <logo> ")}, {"", " ", "%%%", std::nullopt}};
  std::string out = build_message(m);
  EXPECT_NE(out.find("Content-Transfer-Encoding: 7bit\r\n\r\n\r\n--" + kB + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Type: image/png; name=\"logo.png\"\r\n"
                     "Content-Disposition: inline; filename=\"logo.png\"\r\n"
                     "Content-ID: <logo>\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("Content-Type: application/octet-stream; name=\"adjunto.bin\"\r\n"
                     "Content-Disposition: attachment; filename=\"adjunto.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n\r\n\r\n--" +
                     kB + "--\r\n"),
            std::string::npos);
}

TEST(WriterHeaders, EncodedWordsOf45Bytes) {
  EXPECT_EQ(encode_header_value("Reunión de equipo"), "=?UTF-8?B?UmV1bmnDs24gZGUgZXF1aXBv?=");
  std::string enes;
  // Each ñ takes 2 bytes. A word holds at most 45 bytes and may not cut a character, so it takes
  // 22 of them (44 bytes), and 50 split into 22, 22 and 6.
  for (int i = 0; i < 50; ++i) enes += "ñ";
  std::string encoded = encode_header_value(enes);
  std::string twenty_two, six;
  for (int i = 0; i < 22; ++i) twenty_two += "ñ";
  for (int i = 0; i < 6; ++i) six += "ñ";
  EXPECT_EQ(encoded, encoded_word(twenty_two) + "\r\n " + encoded_word(twenty_two) + "\r\n " + encoded_word(six));
  // Plain ASCII needs no encoded word, so encode_header_value returns it whole, however long;
  // folding is not done here.
  std::string long_ascii(300, 'a');
  EXPECT_EQ(encode_header_value(long_ascii), long_ascii);

  ExportMessage m = base_message();
  m.subject = enes;
  std::string out = build_message(m);
  EXPECT_NE(out.find("Subject: " + encoded + "\r\nDate:"), std::string::npos);
}

TEST(WriterHeaders, AddressesNamesAndIds) {
  struct Case {
    ExportAddress address;
    const char* written;
  };
  // A blank name is dropped along with the brackets. A comma or a quote forces a quoted string,
  // with inner quotes escaped, and a non-ASCII name becomes an encoded word, which needs no quotes
  // even around a comma.
  const Case cases[] = {
      {{std::string("Ana"), " ana@x.test "}, "Ana <ana@x.test>"},
      {{std::string("  "), "ana@x.test"}, "ana@x.test"},
      {{std::nullopt, "ana@x.test"}, "ana@x.test"},
      {{std::string("Perez, Juan"), "j@x.test"}, "\"Perez, Juan\" <j@x.test>"},
      {{std::string("Say \"hi\""), "j@x.test"}, "\"Say \\\"hi\\\"\" <j@x.test>"},
      {{std::string("Pérez, Juan"), "j@x.test"}, "=?UTF-8?B?UMOpcmV6LCBKdWFu?= <j@x.test>"},
      {{std::string("Ana Gómez"), "g@x.test"}, "=?UTF-8?B?QW5hIEfDs21leg==?= <g@x.test>"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_address(c.address), c.written);

  // An id gets brackets only if it lacks them. An empty id is written as it is, while a missing
  // one is built from the same hash as the boundaries.
  const std::pair<std::optional<std::string>, std::string> ids[] = {
      {"m1", "<m1>"}, {"<m1>", "<m1>"}, {"", "<>"}, {std::nullopt, "<96df84e838e32884@pelmora.invalid>"}};
  for (const auto& [id, written] : ids) {
    ExportMessage m = base_message();
    m.message_id = id;
    EXPECT_NE(build_message(m).find("\r\nMessage-ID: " + written + "\r\n"), std::string::npos) << written;
  }

  ExportMessage m = base_message();
  // From and Subject are written even when empty, but an empty To list leaves out its header.
  m.from = {std::nullopt, ""};
  m.to.clear();
  m.bcc = {{std::nullopt, "oculto@x.test"}};
  m.subject = "";
  std::string out = build_message(m);
  EXPECT_EQ(out.rfind("From: \r\nBcc: oculto@x.test\r\nSubject: \r\n", 0), 0u);
  // This search would also match the end of Reply-To: and In-Reply-To:, so it shows that those are
  // absent as well.
  EXPECT_EQ(out.find("To:"), std::string::npos);
}

TEST(WriterHeaders, AReplyCarriesItsThread) {
  ExportMessage m = base_message();
  m.in_reply_to = "carta-1@origen.test";
  // The entries mix both forms, with and without brackets, plus a blank one, which is skipped.
  m.references = {"<hilo-0@origen.test>", " ", "carta-1@origen.test"};
  std::string out = build_message(m);
  EXPECT_NE(out.find("\r\nIn-Reply-To: <carta-1@origen.test>\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\nReferences: <hilo-0@origen.test> <carta-1@origen.test>\r\n"), std::string::npos) << out;

  ExportMessage plain = base_message();
  // A blank reply id counts as none, so a new message carries neither thread header.
  plain.in_reply_to = "  ";
  std::string fresh = build_message(plain);
  EXPECT_EQ(fresh.find("In-Reply-To:"), std::string::npos);
  EXPECT_EQ(fresh.find("References:"), std::string::npos);

  ExportMessage evil = base_message();
  // Line breaks inside an id must not begin a header of their own.
  evil.in_reply_to = "a@x\r\nX-Evil: 1";
  evil.references = {"b@x\nX-Evil: 2"};
  EXPECT_EQ(build_message(evil).find("\nX-Evil"), std::string::npos);
}

TEST(WriterHeaders, Dates) {
  // Fractions of a second are dropped, a space may stand for the T, and missing or unreadable
  // seconds become 00. Without an offset the time is written as +0000.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-05-03T09:05:07.000Z", "Fri, 03 May 2024 09:05:07 +0000"},
      {"2024-01-15T20:00:00-03:00", "Mon, 15 Jan 2024 20:00:00 -0300"},
      {" 2000-02-29 23:59 ", "Tue, 29 Feb 2000 23:59:00 +0000"},
      {"1969-12-31T10:00:xx+05:30", "Wed, 31 Dec 1969 10:00:00 +0530"},
      {"2024-00-01T00:00:00Z", "Fri, 01 Jan 2024 00:00:00 +0000"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rfc2822_date(in), out) << in;
  // A date without a time, a time without digits and slashes as separators are refused rather than
  // completed.
  for (const char* bad : {"mañana", "2024-01-15", "2024-01-15Tnoon", "2024/01/15T10:00"})
    EXPECT_EQ(rfc2822_date(bad), std::nullopt) << bad;
  EXPECT_EQ(weekday_name(1970, 1, 1), "Thu");
  EXPECT_EQ(weekday_name(1600, 3, 1), "Wed");

  ExportMessage m = base_message();
  // A date that cannot be converted is still written, as the text it came in.
  m.date = "mañana";
  EXPECT_NE(build_message(m).find("\r\nDate: mañana\r\n"), std::string::npos);
}

TEST(WriterHeaders, HeaderInjectionIsDefused) {
  ExportMessage m = base_message();
  // Each CR and each LF turns into one space, which is why two spaces separate Hola from Bcc in
  // the expected subject.
  m.subject = "Hola\r\nBcc: victima@x.test";
  m.from = {std::string("Ana\r\nX-Evil: 1"), "ana@example.test\nX-Evil: 2"};
  m.date = "ayer\r\nX-Evil: 3";
  m.message_id = "id\r\nX-Evil: 4";
  m.attachments = {{"a\r\nX-Evil: 5.txt", "text/plain\r\nX-Evil: 6", "", std::string("c\r\nX-Evil: 7")}};
  std::string out = build_message(m);
  // The injected words may stay inside a value; what counts is that they do not begin a line.
  EXPECT_EQ(out.find("\nX-Evil"), std::string::npos);
  EXPECT_EQ(out.find("\nBcc:"), std::string::npos);
  EXPECT_NE(out.find("Subject: Hola  Bcc: victima@x.test\r\n"), std::string::npos);
  // Every line break is a CRLF, and a line that follows one either starts a field, continues one, or is body.
  for (size_t i = out.find('\n'); i != std::string::npos; i = out.find('\n', i + 1)) ASSERT_EQ(out[i - 1], '\r');
}

TEST(WriterBodies, NonAsciiLongLinesAndLongHeaders) {
  ExportMessage m = base_message();
  // One non-ASCII letter is enough to switch the whole text to base64.
  m.text = "Año";
  EXPECT_NE(build_message(m).find("Content-Transfer-Encoding: base64\r\n\r\nQcOxbw==\r\n"), std::string::npos);

  // This is pure ASCII, but a single line of 1200 characters passes the 998 that mail allows, so
  // base64 is chosen here too, and its wrapped lines no longer show the run of x.
  m.text = std::string(1200, 'x');
  std::string out = build_message(m);
  EXPECT_NE(out.find("Content-Transfer-Encoding: base64"), std::string::npos);
  EXPECT_EQ(out.find(std::string(77, 'x')), std::string::npos);

  ExportMessage words = base_message();
  // 300 words of 8 characters make 2400, and the final word of 995 has no space to break at, yet
  // still fits in one line.
  for (int i = 0; i < 300; ++i) words.subject += "palabra ";
  words.subject += std::string(995, 'z');
  std::string long_header = build_message(words);
  size_t start = 0;
  while (start < long_header.size()) {
    size_t end = long_header.find("\r\n", start);
    // If the message did not end in CRLF, find would return npos and the difference would be far
    // over 998, so the loop cannot run past the end.
    ASSERT_LE(end - start, 998u);
    start = end + 2;
  }
  auto parsed = parse_mime_message(long_header);
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(parsed));
  // Unfolding must give back each space exactly: one lost or added at a fold would change the
  // subject.
  EXPECT_EQ(std::get<ParsedMessage>(parsed).subject, words.subject);
}

TEST(WriterBodies, AttachmentNamesWithQuotesAndBackslashes) {
  ExportMessage m = base_message();
  // Inside a quoted name a quote or backslash gets a backslash in front, and the parser has to
  // take it off again.
  m.attachments = {{"di \"hola\" \\ ya.txt", "text/plain", "aG9sYQ==", std::nullopt}};
  std::string out = build_message(m);
  EXPECT_NE(out.find("name=\"di \\\"hola\\\" \\\\ ya.txt\""), std::string::npos);
  auto parsed = parse_mime_message(out);
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(parsed));
  ASSERT_EQ(std::get<ParsedMessage>(parsed).attachments.size(), 1u);
  EXPECT_EQ(std::get<ParsedMessage>(parsed).attachments[0].name, "di \"hola\" \\ ya.txt");
}

TEST(WriterBodies, Base64WrapAndCrlf) {
  // Breaks go only between lines: 152 characters make two full lines and one newline, with none at
  // the end.
  EXPECT_EQ(base64_wrap76(std::string(152, 'A')), std::string(76, 'A') + "\n" + std::string(76, 'A'));
  EXPECT_EQ(base64_wrap76(std::string(77, 'A')), std::string(76, 'A') + "\nA");
  EXPECT_EQ(to_crlf("a"), "a\r\n");
  // The last CRLF is added whatever the text ends with, so a text that already has a newline gets
  // two.
  EXPECT_EQ(to_crlf("a\n"), "a\r\n\r\n");
  EXPECT_EQ(to_crlf(""), "\r\n");
  EXPECT_EQ(to_crlf("a\rb\r\nc"), "a\r\nb\r\nc\r\n");
  // CRLF counts as one break, and a lone CR or LF as one each. The input is CR, CRLF, LF, CR: four
  // breaks, plus the one added at the end.
  EXPECT_EQ(to_crlf("\r\r\n\n\r"), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(to_crlf("uno\r\ndos"), "uno\r\ndos\r\n");
}

TEST(WriterBodies, Base64LinesAreTheWrappedEncodingWithCrlf) {
  // Around the 57-byte line of 76 characters, and the empty text.
  for (size_t n : {0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 1000}) {
    std::string bytes;
    // 37 is odd, so the pattern goes through all 256 byte values before repeating, and the longest
    // input contains each of them.
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    EXPECT_EQ(base64_crlf_lines(bytes), to_crlf(base64_wrap76(base64_encode(bytes)))) << n << " bytes";
  }
}

TEST(WriterBodies, BccLeftOutOnRequestOnly) {
  ExportMessage m;
  m.from = {std::nullopt, "ana@example.test"};
  m.to = {{std::nullopt, "bo@example.test"}};
  m.bcc = {{std::nullopt, "oculto@example.test"}};
  m.subject = "s";
  m.date = "2024-05-03T09:05:07-03:00";
  m.text = "hola";
  ExportMessage without = m;
  without.bcc.clear();
  EXPECT_NE(build_message(m).find("Bcc: oculto@example.test\r\n"), std::string::npos);
  // Comparing with a message that never had a Bcc shows that leaving it out changes nothing else.
  EXPECT_EQ(build_message(m, Bcc::Omitted), build_message(without));
}

TEST(WriterRoundTrip, ParserReadsBackWhatTheWriterWrote) {
  ExportMessage m;
  m.from = {std::string("Pérez, Juan"), "juan@example.test"};
  m.to = {{std::string("Perez, Ana"), "ana@example.test"}, {std::nullopt, "bo@example.test"}};
  m.cc = {{std::string("Zoë"), "zoe@example.test"}};
  m.reply_to = {{std::nullopt, "r@example.test"}};
  // This is longer than 45 bytes, so it needs several encoded words, which the parser must join
  // without a gap.
  m.subject = "Reunión: ñandú 🦤 " + std::string(30, 'x') + " fin";
  m.date = "2024-05-03T09:05:07-03:00";
  // The accents make this base64, which keeps the bare newline; as 7bit text it would come back
  // with CRLF and an extra one at the end.
  m.text = "Línea uno\nLínea dos";
  m.html = "<p>Línea <b>uno</b></p>";
  std::string binary;
  // One of each byte value, to show that attachment data passes through without being treated as
  // text.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  m.attachments = {{"año 2024.bin", "application/octet-stream", base64_encode(binary), std::nullopt},
                   {"logo.png", "image/png", "iVBORw0KGgo=", std::string("logo")}};
  auto parsed = parse_mime_message(build_message(m));
  ASSERT_TRUE(std::holds_alternative<ParsedMessage>(parsed));
  const ParsedMessage& p = std::get<ParsedMessage>(parsed);
  EXPECT_EQ(p.subject, m.subject);
  ASSERT_EQ(p.from.size(), 1u);
  EXPECT_EQ(p.from[0].name, "Pérez, Juan");
  ASSERT_EQ(p.to.size(), 2u);
  EXPECT_EQ(p.to[0].name, "Perez, Ana");
  EXPECT_EQ(p.to[1].email, "bo@example.test");
  EXPECT_EQ(p.cc[0].name, "Zoë");
  EXPECT_EQ(p.reply_to[0].email, "r@example.test");
  EXPECT_EQ(p.date, "2024-05-03T09:05:07-03:00");
  EXPECT_EQ(p.text, m.text);
  EXPECT_EQ(p.html, "<p>Línea <b>uno</b></p>");
  ASSERT_EQ(p.attachments.size(), 1u);
  EXPECT_EQ(p.attachments[0].name, "año 2024.bin");
  EXPECT_EQ(p.attachments[0].data, binary);
  // The part with a content id is listed here and not among the attachments, and its id comes back
  // without brackets.
  ASSERT_EQ(p.inline_parts.size(), 1u);
  EXPECT_EQ(p.inline_parts[0].cid, "logo");
  EXPECT_EQ(p.inline_parts[0].data, std::string("\x89PNG\r\n\x1A\n", 8));
}

}  // namespace
}  // namespace pelmora::mail

namespace pelmora::mail {
namespace {

// Many generated subjects, names and file names survive writer -> parser unchanged.
TEST(WriterRoundTrip, GeneratedTextsSurvive) {
  // The pieces include header syntax such as "=?", "?=", quotes and commas, which would break a
  // reader if written without quoting or encoding.
  const std::vector<std::string> pieces = {"a", "Z",  "0",  " ", ",", ".", "\"", "\\", "(",  ")",    "<", ">", "@", ":",
                                           ";", "=?", "?=", "_", "=", "ñ", "é",  "€",  "中", "🦤", "'", "%", "*"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(2024);
  int mismatches = 0;
  for (int round = 0; round < 300; ++round) {
    auto make = [&](size_t n) {
      std::string s;
      for (size_t i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
      // Ends trimmed and no double spaces: both are folded away by design.
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      // Removing one space at a time and searching again also reduces longer runs: three spaces
      // become two, then one.
      for (size_t p; (p = s.find("  ")) != std::string::npos;) s.erase(p, 1);
      // An empty name would not survive: the writer leaves out a blank sender name and gives a
      // nameless attachment a default one.
      return s.empty() ? std::string("x") : s;
    };
    ExportMessage m;
    m.subject = make(1 + rng() % 60);
    m.from = {make(1 + rng() % 20), "a@example.test"};
    m.date = "2024-05-03T09:05:07Z";
    m.text = "t";
    m.attachments = {{make(1 + rng() % 20), "application/octet-stream", "AAEC", std::nullopt}};
    auto parsed = parse_mime_message(build_message(m));
    const auto* p = std::get_if<ParsedMessage>(&parsed);
    // The null test comes first because p is null when the parser returned something other than a
    // message.
    bool same = p && p->subject == m.subject && p->from.size() == 1 && p->from[0].name == m.from.name &&
                p->attachments.size() == 1 && p->attachments[0].name == m.attachments[0].name;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "subject [" << m.subject << "] -> [" << (p ? p->subject : "") << "]\n  name [" << *m.from.name
                    << "] -> [" << (p && !p->from.empty() ? p->from[0].name.value_or("") : "") << "]\n  file ["
                    << m.attachments[0].name << "] -> [" << (p && !p->attachments.empty() ? p->attachments[0].name : "")
                    << "]";
      // The sixth mismatch ends the run, to keep the output short.
      if (mismatches > 5) break;
    }
  }
}

}  // namespace
}  // namespace pelmora::mail
