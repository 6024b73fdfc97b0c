// The check on the PST reader's lines agrees with a full JSON reader on what is one object.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "import/json_check.h"
#include "support/json.h"

namespace pelmora::mail {
namespace {

// Holds is_json_object_text to the verdict of the full JSON reader, which serves as the reference
// through one helper. Two tests compare both answers on the same text, first on hand-picked lines
// and then on thousands of randomly edited copies of one valid message. The last test leaves the
// reference out and checks fixed answers on very deep nesting.
bool reader_accepts_object(const std::string& text) {
  // parse throws on malformed text, so accept has to rule that out first; valid JSON such as [1]
  // still fails on is_object.
  if (!Json::accept(text)) return false;
  return Json::parse(text).is_object();
}

TEST(JsonCheck, AgreesWithTheReaderOnHandPickedLines) {
  const char* lines[] = {
      R"({})",
      R"(  {"a":1}  )",
      R"({"a":[1,-2.5e+3,0,-0,1E5,true,false,null,"x"],"b":{"c":{}},"d":[]})",
      R"({"s":"comillas \" barra \\ \/ \b\f\n\r\t \u00e9 \uD83D\uDE00"})",
      "{\"ñ\":\"año\"}",
      R"({"cut":)",
      R"([1])",
      R"("x")",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({,})",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":.5})",
      R"({"a":-})",
      R"({"a":1e})",
      R"({"a":tru})",
      R"({"a":"\x"})",
      R"({"a":"\u12G4"})",
      R"({"a":"\uD800"})",
      R"({"a":"\uDC00"})",
      R"({"a":"\uD800\u0041"})",
      R"({"a":[1,]})",
      R"({"a":[1 2]})",
      R"({"a":1}})",
      R"({"a":1} {})",
      R"({} [1])",
      R"({"a":[}])",
      R"({"a":{]})",
      "{\"a\":\"\tcontrol\"}",
      "{\"a\":\"\xff\"}",
      "{\"a\":\"\xc3\"}",
      "{\"a\":1}\x01",
      "",
      "   ",
      "null",
  };
  for (const std::string line : lines) EXPECT_EQ(is_json_object_text(line), reader_accepts_object(line)) << line;
}

TEST(JsonCheck, AgreesWithTheReaderOnDamagedMessages) {
  const std::string message =
      R"({"id":"pst-1","folder":"Bandeja / Año","subject":"Re: \"hola\"","from":[{"name":null,"email":"a@b.test"}],)"
      R"("size":1234,"text":"línea\r\notra \\ \u00e9","attachments":[{"name":"x.bin","dataBase64":"AAEC","cid":null}],)"
      R"("flags":[true,false],"n":-12.5e-3})";
  ASSERT_TRUE(is_json_object_text(message));
  std::mt19937 random(2024);
  // Besides characters JSON gives a meaning to, this has a raw tab, a control byte and the two
  // bytes of é, which are drawn one at a time and so can break the UTF-8.
  const std::string alphabet = "{}[]\",:\\u0123456789abcdefeE+-.tnrl \t\x01\xc3\xa9";
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string line = message;
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      // One to three edits, each removing at most one byte, can't empty the long message, so the
      // modulo never divides by zero.
      std::size_t at = random() % line.size();
      switch (random() % 3) {
        case 0:
          line.erase(at, 1);
          break;
        case 1:
          line.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        default:
          line[at] = alphabet[random() % alphabet.size()];
      }
    }
    const bool ours = is_json_object_text(line);
    accepted += ours;
    ASSERT_EQ(ours, reader_accepts_object(line)) << line;
  }
  // Both answers must have come up, or the damage says nothing.
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 3900);
}

TEST(JsonCheck, DeepNestingIsReadWithoutRecursion) {
  const std::size_t depth = 200'000;
  std::string deep = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_TRUE(is_json_object_text(deep));
  // Without its last brace the text has every array closed and only the object open, so the fault
  // shows only at the very end.
  deep.pop_back();
  EXPECT_FALSE(is_json_object_text(deep));
}

}  // namespace
}  // namespace pelmora::mail
