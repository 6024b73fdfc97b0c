/*
 * Runs fixtures and short inline letters through the parser and compares the headers, bodies,
 * attachments, inline parts, previews and sizes it gives. Full records come through parse_full,
 * which reports a parse failure as a test failure; the sync form is checked directly or through
 * its JSON. The helpers for encoded words, UTF-7, file names and previews are also called on their
 * own, so that a fault in one can be told from a fault in the parser around it.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "mime/parser.h"

namespace pelmora::mail {
namespace {

using testing::read_mime_fixture;

// ADD_FAILURE is used because the fatal ASSERT macros work only in functions that return void. The
// test goes on with an empty record, so its later checks may fail as well.
ParsedMessage parse_full(const std::string& bytes) {
  auto result = parse_mime_message(bytes);
  if (auto* failure = std::get_if<ParseFailure>(&result)) {
    ADD_FAILURE() << "parse failed: " << parse_error_text(*failure);
    return {};
  }
  return std::get<ParsedMessage>(result);
}

// A missing fixture throws in read_mime_fixture, so the test fails there and does not go on to
// parse empty bytes.
ParsedMessage parse_fixture(const std::string& name) { return parse_full(read_mime_fixture(name)); }

TEST(ParserInput, EmptyBytesFailWithEmptyAndGiveTheEmptyRecord) {
  auto result = parse_mime_message("");
  ASSERT_TRUE(std::holds_alternative<ParseFailure>(result));
  EXPECT_EQ(parse_error_text(std::get<ParseFailure>(result)), "el mensaje está vacío");
  EXPECT_EQ(parse_error_text(ParseFailure::NotMime), "los bytes no son un mensaje MIME");

  // The sync form has no failure to return: the same empty input gives a record whose keys are all
  // written, as null or empty. Comparing the dumped text holds the order of the keys as well.
  Json parsed = serialize_parsed_field(parse_message(""));
  EXPECT_EQ(
      parsed.dump(),
      R"({"messageId":null,"references":[],"subject":"","from":[],"to":[],"cc":[],"replyTo":[],"date":null,"text":null,)"
      R"("html":null,"preview":"","attachments":[]})");
}

TEST(ParserHeaders, TheLastOccurrenceOfARepeatedHeaderCounts) {
  ParsedMessage m = parse_fixture("repeated-headers.eml");
  EXPECT_EQ(m.subject, "Reunión de equipo");
  ASSERT_EQ(m.from.size(), 1u);
  // The comma is part of the display name and must not split it into two addresses.
  EXPECT_EQ(m.from[0].name, "Segundo, Nombre");
  EXPECT_EQ(m.from[0].email, "segundo@example.test");
  EXPECT_EQ(m.date, "2024-05-04T10:00:00+05:30");
  EXPECT_EQ(m.message_id, "dos@example.test");
  // Groups are flattened; encoded display names decoded.
  ASSERT_EQ(m.to.size(), 3u);
  EXPECT_EQ(m.to[0].email, "a@example.test");
  EXPECT_FALSE(m.to[0].name.has_value());
  EXPECT_EQ(m.to[1].email, "b@example.test");
  EXPECT_EQ(m.to[2].name, "José");
  EXPECT_TRUE(m.cc.empty());
  EXPECT_EQ(m.preview, "Cuerpo con espacios.");
}

TEST(ParserHeaders, DatesKeepTheirOwnZoneAndUnreadableDatesAreMissing) {
  struct Case {
    const char* header;
    std::optional<std::string> expected;
  };
  // The time is not moved to UTC: 09:05:07 -0300 stays 09:05:07 with its offset, and +0000 is
  // written +00:00, not Z. An unreadable date leaves the field without a value and the rest of the
  // letter is still parsed.
  const Case cases[] = {
      {"Fri, 3 May 2024 09:05:07 -0300", "2024-05-03T09:05:07-03:00"},
      {"Mon, 15 Jan 2024 20:00:00 +0000", "2024-01-15T20:00:00+00:00"},
      {"mañana por la tarde", std::nullopt},
  };
  for (const auto& c : cases) {
    ParsedMessage m = parse_full(std::string("Date: ") + c.header + "\r\nSubject: x\r\n\r\nb\r\n");
    EXPECT_EQ(m.date, c.expected) << c.header;
  }
}

TEST(ParserHeaders, MissingMessageIdIsNullAndNoPgpKeysAreWritten) {
  Json parsed = serialize_parsed_field(parse_message("Subject: s\r\n\r\nhola\r\n"));
  // A missing id is a key holding null, while the PGP keys must not be there at all. contains()
  // tells the two apart.
  EXPECT_TRUE(parsed["messageId"].is_null());
  EXPECT_FALSE(parsed.contains("pgp"));
  EXPECT_FALSE(parsed.contains("signature"));
  EXPECT_EQ(parsed["text"], "hola\r\n");
}

TEST(ParserHeaders, ReferencesKeepTheChainInOrderWithoutBrackets) {
  struct Case {
    const char* header;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Folded over three lines, with a comment between two ids.
      {"References: <raiz@a.test>\r\n <Medio.1@b.test> (reenvío)\r\n\t<padre@c.test>\r\n",
       {"raiz@a.test", "Medio.1@b.test", "padre@c.test"}},
      {"References: <solo@a.test>\r\nReferences: <ultima@a.test> <otra@a.test>\r\n", {"ultima@a.test", "otra@a.test"}},
      {"References:   \r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const std::string bytes = std::string(c.header) + "Subject: x\r\n\r\nb\r\n";
    EXPECT_EQ(parse_full(bytes).references, c.expected) << c.header;
    // The sync form carries the same chain.
    const Json parsed = serialize_parsed_field(parse_message(bytes));
    EXPECT_EQ(parsed["references"], Json(c.expected)) << c.header;
  }
}

TEST(ParserDecoding, EncodedWords) {
  // White space between two encoded words is dropped, so "a" and "b" give "ab", while spaces
  // beside plain text stay. An unknown encoding letter or unreadable base64 leaves the word as it
  // was written. An unknown charset is read as Latin-1, where E1 is "á".
  const std::pair<const char*, const char*> cases[] = {
      {"=?utf-8?Q?=C2=A1Hola?=", "¡Hola"},
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"x =?UTF-8?B?w6E=?= y", "x á y"},
      {"=?iso-8859-1?q?=E1?=", "á"},
      {"=?windows-1252?q?=80?=", "€"},
      {"=?x-unknown?q?=E1?=", "á"},
      {"=?utf-8?b?%%%?=", "=?utf-8?b?%%%?="},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_encoded_words(in), out) << in;
}

TEST(ParserDecoding, Utf7DecodedOnce) {
  // AOE is 000000 001110 000100 in base64: the first sixteen bits are 00E1, the UTF-16 unit of
  // "á", and the last two are filler. In the next line "+-" stands for a plain plus sign.
  EXPECT_EQ(decode_utf7("Hi +AOE-!"), "Hi á!");
  EXPECT_EQ(decode_utf7("1 +- 1"), "1 + 1");
  EXPECT_EQ(decode_utf7("A&B"), "A&B");
  // 2D3eAA holds the units D83D and DE00, which together make U+1F600.
  EXPECT_EQ(decode_utf7("+2D3eAA-"), "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(decode_utf7("+2D0-"), "\xEF\xBF\xBD");         // unpaired surrogate
  EXPECT_EQ(decode_utf7("+!!-x"), "+!!x");                 // unreadable run kept, "-" consumed
  // A second decoding would take the plus of "1 + 1" as the start of a new run, so this text shows
  // that the parser decodes once.
  ParsedMessage m = parse_fixture("utf7.eml");
  EXPECT_EQ(m.text, "Hi á! 1 + 1 A&B\n");
}

TEST(ParserDecoding, LegacyCharsetsConvertAndUnknownNamesFallBackToLatin1) {
  struct Case {
    const char* charset;
    std::string body;
    const char* text;
  };
  // The iso-2022-jp body is all ASCII bytes: ESC $ B switches to a two-byte set, "F|" and "K\" are
  // the two characters, and ESC ( B switches back. FF cannot occur in UTF-8, so it becomes one
  // replacement character and the text around it stays.
  const Case cases[] = {
      {"windows-1252", "\x80 caf\xE9", "€ café"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"gb2312", "\xD6\xD0\xCE\xC4", "中文"},
      {"iso-2022-jp", "\x1B$BF|K\\\x1B(B", "日本"},
      {"ISO-8859-1", "\xE1rbol", "árbol"},
      {"x-made-up", "\xE1rbol", "árbol"},
      {"utf-8", "bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) {
    // The body is sent with no line end after it, so the parsed text must equal the converted
    // bytes and nothing more.
    std::string bytes = std::string("Subject: c\r\nContent-Type: text/plain; charset=") + c.charset +
                        "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + c.body;
    ParsedMessage m = parse_full(bytes);
    EXPECT_EQ(m.text, c.text) << c.charset;
  }
}

TEST(ParserParts, Rfc2231NamesSplitCharsetAndExtendedWinning) {
  ParsedMessage m = parse_fixture("rfc2231-names.eml");
  EXPECT_EQ(m.text, "cuerpo");
  ASSERT_EQ(m.attachments.size(), 5u);
  EXPECT_EQ(m.attachments[0].name, "áb.pdf");
  EXPECT_EQ(m.attachments[0].mime, "application/pdf");
  EXPECT_EQ(m.attachments[1].name, "á.txt");
  EXPECT_EQ(m.attachments[1].data, "árbol");  // text parts keep their decoded text
  EXPECT_EQ(m.attachments[2].name, "extendido.bin");
  EXPECT_EQ(m.attachments[3].name, "¡Hola.pdf");
  EXPECT_EQ(m.attachments[4].name, "adjunto.bin");
  EXPECT_EQ(m.attachments[4].data, std::string("PK\x03\x04", 4));
  EXPECT_EQ(m.attachments[4].size, 4u);
  EXPECT_TRUE(m.inline_parts.empty());
}

TEST(ParserParts, Rfc2231PiecesOutOfOrderAndUnreadableNumbers) {
  // Puts the parameters on a Content-Disposition and gives no Content-Type, so the name can come
  // only from them.
  auto name = [](const std::string& params) {
    return part_filename(parse_content_field("attachment" + params), std::nullopt);
  };
  // Pieces are joined by their number, not in the order written: piece 0 is "a" and piece 1 is
  // "b.txt".
  EXPECT_EQ(name("; filename*1=b.txt; filename*0=a"), "ab.txt");
  // %C3%B1 is "ñ" in UTF-8. The piece numbered "x" has no readable number, yet its value is kept,
  // after piece 0.
  EXPECT_EQ(name("; filename*0*=utf-8'es'%C3%B1; filename*x=z"), "ñz");
  // A percent sign without two hex digits after it stays as it is.
  EXPECT_EQ(name("; filename*=utf-8''100%"), "100%");
  // Parameter names match in any letter case, and a backslash inside quotes is removed from before
  // the character it protects.
  EXPECT_EQ(name("; FileName=\"Q\\\"uoted.txt\""), "Q\"uoted.txt");
  EXPECT_EQ(name("; size=3"), std::nullopt);
  // Content-Disposition wins over Content-Type; "filename" over "name".
  EXPECT_EQ(part_filename(parse_content_field("attachment; name=n"), parse_content_field("text/plain; filename=f")),
            "n");
}

TEST(ParserParts, InlineMediaOfMixedBecomePartsAndTextsJoinInOrder) {
  ParsedMessage m = parse_fixture("mixed-inline.eml");
  EXPECT_EQ(m.text, "Antes de la foto.\nDespués de la foto.");
  // Here html repeats the joined plain text. The next test, whose letter has an HTML part, expects
  // the two bodies to differ.
  EXPECT_EQ(m.html, m.text);
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].name, "adjunto.png");
  EXPECT_EQ(m.attachments[0].mime, "image/png");
  // The PNG signature holds a CR LF and a lone LF, so any conversion of line ends in binary data
  // would show here.
  EXPECT_EQ(m.attachments[0].data, std::string("\x89PNG\r\n\x1A\n", 8));
  ASSERT_EQ(m.inline_parts.size(), 2u);
  EXPECT_EQ(m.inline_parts[0].name, "adjunto.jpg");
  EXPECT_EQ(m.inline_parts[0].cid, "foto1@example.test");
  // A PDF with a Content-ID is an inline part.
  EXPECT_EQ(m.inline_parts[1].name, "informe.pdf");
  EXPECT_EQ(m.inline_parts[1].cid, "part1");
  Json parsed = serialize_parsed_field(to_sync_form(m));
  // The sync form lists the attachment alone, with its size of 8 bytes. The two inline parts do
  // not appear in it.
  EXPECT_EQ(parsed["attachments"].dump(), R"([{"name":"adjunto.png","mime":"image/png","size":8}])");
}

TEST(ParserParts, MixedPlainAndHtmlEachGoToTheirOwnBody) {
  ParsedMessage m = parse_full(
      "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\nuno\r\n"
      "--x\r\nContent-Type: text/html\r\n\r\n<p>dos</p>\r\n--x\r\nContent-Type: text/plain\r\n\r\ntres\r\n--x--\r\n");
  // The line end before each boundary belongs to the boundary, so the one "\n" between the texts
  // is added when they are joined.
  EXPECT_EQ(m.text, "uno\ntres");
  EXPECT_EQ(m.html, "<p>dos</p>");
  EXPECT_TRUE(m.attachments.empty());
}

TEST(ParserParts, AlternativeWithRelatedHtmlAndAnInvitation) {
  ParsedMessage m = parse_fixture("alternative-related.eml");
  EXPECT_EQ(m.text, "Texto plano.");
  EXPECT_EQ(m.html, "<p>Texto <img src=\"cid:logo\"></p>");
  ASSERT_EQ(m.inline_parts.size(), 1u);
  EXPECT_EQ(m.inline_parts[0].name, "logo.png");
  // The cid is held without angle brackets, so it matches the "cid:logo" reference left in the
  // HTML.
  EXPECT_EQ(m.inline_parts[0].cid, "logo");
  // An unnamed calendar part is kept, so an invitation is not lost.
  ASSERT_EQ(m.attachments.size(), 1u);
  // A part with no name of its own is called "adjunto" with an extension that suits its type, here
  // "ics" for text/calendar.
  EXPECT_EQ(m.attachments[0].name, "adjunto.ics");
  EXPECT_EQ(m.attachments[0].mime, "text/calendar");
}

TEST(ParserParts, SingleBodiesFillBothLists) {
  ParsedMessage html = parse_fixture("html-only.eml");
  EXPECT_EQ(html.text, html.html);
  EXPECT_EQ(html.html, "<p>Hola</p>\n  <p>mundo</p>\n");
  // The preview collapses white space but keeps the tags when the body is HTML.
  EXPECT_EQ(html.preview, "<p>Hola</p> <p>mundo</p>");
  ParsedMessage text = parse_full("Subject: t\r\n\r\nsolo texto\r\n");
  EXPECT_EQ(text.text, "solo texto\r\n");
  EXPECT_EQ(text.html, "solo texto\r\n");
}

TEST(ParserParts, NestedMessagesStayWhole) {
  ParsedMessage m = parse_fixture("nested.eml");
  EXPECT_EQ(m.subject, "reenviado");
  EXPECT_EQ(m.text, "Va el mensaje original.");
  // One attachment, not two: interno.pdf belongs to the enclosed message and appears only when the
  // raw bytes are parsed by themselves.
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].name, "adjunto.bin");
  EXPECT_EQ(m.attachments[0].mime, "message/rfc822");
  const std::string& raw = m.attachments[0].data;
  EXPECT_NE(raw.find("Subject: mensaje interno"), std::string::npos);
  EXPECT_NE(raw.find("cuerpo interno"), std::string::npos);
  EXPECT_NE(raw.find("name=\"interno.pdf\""), std::string::npos);
  // The nested message parses on its own.
  ParsedMessage inner = parse_full(raw);
  EXPECT_EQ(inner.subject, "mensaje interno");
  ASSERT_EQ(inner.attachments.size(), 1u);
  EXPECT_EQ(inner.attachments[0].name, "interno.pdf");
}

TEST(ParserPreview, CollapsesWhiteSpaceAndCutsAt160Characters) {
  EXPECT_EQ(make_preview(std::nullopt), "");
  // The no-break space counts as white space too, and white space at both ends is removed.
  EXPECT_EQ(make_preview("  a \t\n b\u00a0c  "), "a b c");
  std::string long_text;
  // Makes 300 characters in 500 bytes, so a cut at 160 bytes would give a different result from a
  // cut at 160 characters.
  for (int i = 0; i < 100; ++i) long_text += "ñé ";
  std::string preview = make_preview(long_text);
  size_t scalars = 0;
  // Every UTF-8 byte except a continuation byte (10xxxxxx) starts a character, so this counts
  // characters.
  for (unsigned char c : preview) scalars += (c & 0xC0) != 0x80;
  EXPECT_EQ(scalars, 160u);
  // Nine bytes are five characters here: four letters of two bytes each and one space.
  EXPECT_EQ(preview.substr(0, 9), "ñé ñé");
  // Ill-formed bytes count as one replacement character each, as the repaired text has them.
  const std::pair<std::string, std::string> ill_formed[] = {
      {"a\xff b", "a\uFFFD b"},
      {"\xe2\x82 x\xc3", "\uFFFD x\uFFFD"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"ok \uFFFD", "ok \uFFFD"},
  };
  // E2 82 is a three-byte character cut short and gives one replacement. A0 cannot follow ED, so
  // the three bytes ED A0 80 give one each.
  for (const auto& [in, out] : ill_formed) EXPECT_EQ(make_preview(in), out) << in;
  // The first bad byte becomes character 160 and fills the preview; the other two fall past the
  // cut.
  std::string bad_tail(159, 'x');
  bad_tail += "\xff\xff\xff";
  EXPECT_EQ(make_preview(bad_tail), std::string(159, 'x') + "\uFFFD");
}

TEST(ParserHasContent, SubjectFromDateBodyOrAttachment) {
  ParsedMessage empty;
  EXPECT_FALSE(message_has_content(empty));
  // White space in the subject or text does not count as content, and neither does a recipient.
  ParsedMessage blank;
  blank.subject = "  ";
  blank.text = " \n";
  blank.to.push_back({std::nullopt, "x@y"});
  EXPECT_FALSE(message_has_content(blank));
  ParsedMessage with_part;
  // A part with no name and no bytes is still enough to count as content.
  with_part.attachments.push_back({});
  EXPECT_TRUE(message_has_content(with_part));
  EXPECT_TRUE(message_has_content(parse_full("Subject: hola\r\n\r\n")));
}

TEST(ParserSerialising, InvalidUtf8NeverThrows) {
  // The fields are set by hand to get round the parser, so the repair must happen in
  // serialize_parsed_field. JSON's dump() would throw on these bytes.
  ParsedMessageSync m;
  m.subject = "bad \xC3";
  m.from.push_back({std::string("\xFF"), "a@b"});
  m.attachments.push_back({"\xE1.txt", "text/plain", 1});
  Json parsed = serialize_parsed_field(m);
  EXPECT_NO_THROW((void)parsed.dump());
  EXPECT_EQ(parsed["subject"], "bad \xEF\xBF\xBD");
  EXPECT_EQ(parsed["attachments"][0]["name"], "\xEF\xBF\xBD.txt");
}

TEST(ParserSerialising, ImportAttachmentsCarryBase64AndCid) {
  // The length is given because the data begins with a NUL, which would end a plain C string. The
  // bytes 00 FF encode to AP8=.
  ParsedPart part{"a.bin", "application/octet-stream", std::string("\x00\xFF", 2), "c1", 2};
  auto data = to_import_attachments({part});
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(serialize_attachment_data(data[0]).dump(),
            R"({"name":"a.bin","mime":"application/octet-stream","size":2,"dataBase64":"AP8=","cid":"c1"})");
}

TEST(ParserLeftOutParts, SizesGivenByPartPathStandForTheMissingBytes) {
  // Paths number the parts at each level: 1 is the alternative container, 1.1 and 1.2 its texts, 2
  // the PDF with an empty body, and 3 the PNG, whose base64 decodes to 8 bytes.
  const std::string letter =
      "Subject: partes\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
      "--o\r\nContent-Type: multipart/alternative; boundary=\"i\"\r\n\r\n"
      "--i\r\nContent-Type: text/plain\r\n\r\nhola\r\n--i\r\nContent-Type: text/html\r\n\r\n<p>hola</p>\r\n--i--\r\n"
      "--o\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n"
      "--o\r\nContent-Type: image/png; name=\"b.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
      "--o--\r\n";
  struct Case {
    std::map<std::string, uint64_t> sizes;
    // Sizes expected for the PDF and then the PNG. A given size wins even over bytes that are
    // there: the PNG shows 7, not 8, once the map has an entry for "3".
    std::vector<uint64_t> shown;
    // Counts the entries that a part took. Those whose path matches no byte part are not counted,
    // so the last case expects 0 out of three.
    std::size_t used;
  } cases[] = {
      {{}, {0, 8}, 0},
      {{{"2", 40000}}, {40000, 8}, 1},
      {{{"2", 40000}, {"3", 7}}, {40000, 7}, 2},
      // Paths of texts, containers or no part at all are not byte parts: nothing takes them.
      {{{"1.1", 9}, {"1", 9}, {"4", 9}}, {0, 8}, 0},
  };
  for (const auto& c : cases) {
    // Made anew for each case, because parse_message writes the count of used entries into it.
    LeftOutParts left_out{c.sizes};
    ParsedMessageSync parsed = parse_message(letter, &left_out);
    ASSERT_EQ(parsed.attachments.size(), 2u);
    EXPECT_EQ(parsed.attachments[0].size, c.shown[0]);
    EXPECT_EQ(parsed.attachments[1].size, c.shown[1]);
    EXPECT_EQ(left_out.used, c.used);
    EXPECT_EQ(parsed.text, "hola");
  }
  // A letter that is one leaf has it as part 1.
  LeftOutParts single{{{"1", 5000}}};
  ParsedMessageSync pdf = parse_message(
      "Subject: pdf\r\nMIME-Version: 1.0\r\nContent-Type: application/pdf; name=\"s.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n",
      &single);
  ASSERT_EQ(pdf.attachments.size(), 1u);
  EXPECT_EQ(pdf.attachments[0].size, 5000u);
  EXPECT_EQ(single.used, 1u);
}

}  // namespace
}  // namespace pelmora::mail
