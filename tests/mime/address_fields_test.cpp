// Address fields read once by GMime and, when that reading cannot be taken as it is
// (a repeated, folded or base64-worded field), read again from the last occurrence:
// both roads must give the same addresses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mime/parser.h"

namespace pelmora::mail {
namespace {

// "name|email" for each address, "; " between; a missing name is "-".
std::string shown(const std::vector<ParsedAddress>& list) {
  // Turns a list into one comparable line, so a failure prints both readings in full. An empty
  // list gives an empty string.
  std::string out;
  for (const auto& a : list) {
    if (!out.empty()) out += "; ";
    out += (a.name ? *a.name : "-") + "|" + a.email;
  }
  return out;
}

// The header block must end in CRLF, because the Subject line is appended straight after it.
ParsedMessage parsed(const std::string& header_block) {
  auto result = parse_mime_message(header_block + "Subject: s\r\n\r\nbody\r\n");
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. On failure the empty message below lets the caller go on, with the header block already
  // reported.
  EXPECT_TRUE(std::holds_alternative<ParsedMessage>(result)) << header_block;
  return std::holds_alternative<ParsedMessage>(result) ? std::get<ParsedMessage>(result) : ParsedMessage{};
}

// The result points into the message passed in. Callers here use it within the same expression
// that creates the message; keeping it longer would leave it dangling. A name not listed falls
// through to Reply-To, so a new entry in kFields needs a branch here.
const std::vector<ParsedAddress>& field(const ParsedMessage& m, const std::string& name) {
  if (name == "From") return m.from;
  if (name == "To") return m.to;
  if (name == "Cc") return m.cc;
  if (name == "Bcc") return m.bcc;
  return m.reply_to;
}

const std::vector<std::string> kFields = {"From", "To", "Cc", "Bcc", "Reply-To"};

// A field as it stands alone, and the same field after an earlier occurrence of it
// (only the last counts, so that one is read again by the parser's own road).
std::string alone(const std::string& name, const std::string& value) { return name + ": " + value + "\r\n"; }
std::string repeated(const std::string& name, const std::string& value) {
  return name + ": Antes <antes@example.test>\r\n" + name + ": " + value + "\r\n";
}

struct Case {
  std::string value;
  std::string addresses;
};

TEST(AddressFields, TrickyValuesReadTheSameAloneRepeatedAndFolded) {
  // The expected strings set the rules: group members are listed without the group's name, and an
  // empty group gives nothing. Empty places between commas vanish, and a source route is dropped.
  // A comment serves as the name only when there is no other: "Ana (jefa)" stays "Ana".
  const std::vector<Case> cases = {
      {"Ana <ana@example.test>", "Ana|ana@example.test"},
      {"\"Perez, Juan\" <juan@example.test>, bo@example.test", "Perez, Juan|juan@example.test; -|bo@example.test"},
      {"Equipo: ana@example.test, \"B, C\" <bc@example.test>;", "-|ana@example.test; B, C|bc@example.test"},
      {"Undisclosed recipients:;", ""},
      {"Grupo: \"x, y\" <xy@example.test>, (c) z@example.test;, w@example.test",
       "x, y|xy@example.test; -|z@example.test; -|w@example.test"},
      {"=?utf-8?q?Ana_G=C3=B3mez?= <ana@example.test>", "Ana Gómez|ana@example.test"},
      {"=?iso-8859-1?q?Jos=E9?= <jose@example.test>", "José|jose@example.test"},
      {"=?utf-8?B?QW5hIEfDs21leg==?= <ana@example.test>", "Ana Gómez|ana@example.test"},
      {"=?utf-8?b?QW5h?= =?utf-8?b?IEfDs21leg==?= <ana@example.test>", "Ana Gómez|ana@example.test"},
      {"=?utf-8?q?=E2=98=83?= <snow@example.test>", "☃|snow@example.test"},
      {"José Núñez <jose@example.test>", "José Núñez|jose@example.test"},
      {"ana@example.test (Ana la de ventas)", "Ana la de ventas|ana@example.test"},
      {"Ana (jefa) <ana@example.test>", "Ana|ana@example.test"},
      {"\"Quoted \\\"inner\\\" name\" <q@example.test>", "Quoted \"inner\" name|q@example.test"},
      {"\"ana@example.test\" <ana@example.test>", "ana@example.test|ana@example.test"},
      {"ana", "-|ana"},
      {"<ana>", "-|ana"},
      {"Ana <ana@example.test>,, ,bo@example.test", "Ana|ana@example.test; -|bo@example.test"},
      {"a@b.example d@e.example", "-|a@b.example; -|d@e.example"},
      {"<@route.example,@x.example:ana@example.test>", "-|ana@example.test"},
      {"Ana <ana@example.test", "Ana|ana@example.test"},
      {"\"sin cerrar <u@example.test>", "sin cerrar|u@example.test"},
      {"  ana@example.test  ", "-|ana@example.test"},
      {"\tAna\t<ana@example.test>\t", "Ana|ana@example.test"},
      {"\fana@example.test\v", "-|ana@example.test"},
  };
  for (const Case& c : cases) {
    for (const std::string& name : kFields) {
      SCOPED_TRACE(name + ": " + c.value);
      // Both readings are compared with the written answer and not with each other, so a mistake
      // shared by the two roads still fails.
      EXPECT_EQ(shown(field(parsed(alone(name, c.value)), name)), c.addresses);
      EXPECT_EQ(shown(field(parsed(repeated(name, c.value)), name)), c.addresses);
    }
  }
}

TEST(AddressFields, AFoldedFieldReadsAsTheSameFieldOnOneLine) {
  const std::string one_line = "\"Perez, Juan\" <juan@example.test>, =?utf-8?q?Ana_G=C3=B3mez?= <ana@example.test>";
  // Unfolding removes the CRLF but keeps the blank after it, so the break inside the quotes still
  // yields "Perez, Juan". The other folds fall between addresses and between a name and its
  // address, one of them with a tab.
  const std::string folded =
      "\"Perez,\r\n Juan\" <juan@example.test>,\r\n\t=?utf-8?q?Ana_G=C3=B3mez?=\r\n <ana@example.test>";
  EXPECT_EQ(shown(parsed(alone("To", folded)).to), shown(parsed(alone("To", one_line)).to));
  // Fixes the result itself; without this, two empty lists would satisfy the comparison above.
  EXPECT_EQ(shown(parsed(alone("To", one_line)).to), "Perez, Juan|juan@example.test; Ana Gómez|ana@example.test");
}

// Values put together from awkward pieces: every one must read the same alone as after an
// earlier occurrence of its field.
TEST(AddressFields, GeneratedValuesReadTheSameAloneAndRepeated) {
  // No piece contains CR or LF, so a generated value cannot end its header line and start another
  // field. The comma is listed twice to be drawn twice as often, which yields more lists of
  // several addresses.
  const std::vector<std::string> pieces = {
      "ana@example.test",
      "<bo@example.test>",
      "\"C, D\"",
      "Eva",
      "(nota)",
      "(a (b) c)",
      ",",
      ",",
      ";",
      ":",
      "G:",
      "=?utf-8?q?=C3=B1and=C3=BA?=",
      "=?iso-8859-1?q?caf=E9?=",
      "=?x-desconocido?q?hola?=",
      "=?utf-8?q?roto",
      "José",
      "\"\\\"\"",
      "@",
      "<",
      ">",
      "<x@y.example>",
      "sin-dominio",
      "\xFF\xFE",
      " ",
      "\t",
      ".",
      "\"",
  };
  // The seed is fixed and the standard defines this generator's output, so each run tests the same
  // values. The draws use % and not the library's distributions, whose results may differ between
  // implementations.
  std::mt19937 rng(26);
  for (int round = 0; round < 3000; ++round) {
    std::string value;
    // Takes 1 to 8 pieces: a draw of 13 gives 1 + 13 % 8 = 6.
    for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) {
      value += pieces[rng() % pieces.size()];
      if (rng() % 2) value += ' ';
    }
    const std::string& name = kFields[rng() % kFields.size()];
    // The value appears in the failure message, so a failing round can be copied into the table of
    // fixed cases.
    SCOPED_TRACE(name + ": " + value);
    // There is no written answer for these values: the check is that the two roads agree, not that
    // either reading is the right one.
    EXPECT_EQ(shown(field(parsed(alone(name, value)), name)), shown(field(parsed(repeated(name, value)), name)));
  }
}

}  // namespace
}  // namespace pelmora::mail
