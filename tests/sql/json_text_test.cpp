// The request reader and the answer writer of the SQL service, beside nlohmann's
// reading of the same texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "sql/json_reader.h"
#include "sql/json_text.h"
#include "sql/sql_error.h"
#include "support/json.h"

namespace pelmora::sql {
namespace {

// append_json_string adds to the string it is given, so starting from an empty one leaves just the
// literal, quotes included.
std::string json_string(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

TEST(JsonText, StringsReadBackAsTheirTextWithIllFormedBytesReplaced) {
  // The NUL is joined on as a one-character std::string because a plain C literal would end there.
  // A byte that starts or forms no valid sequence comes back as U+FFFD, the bytes EF BF BD: a lone
  // C3 before a space gives one, and so does FF.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
      {"tab\tnewline\ncr\rbell\x07nul" + std::string(1, '\0') + "end",
       "tab\tnewline\ncr\rbell\x07nul" + std::string(1, '\0') + "end"},
      {"ñandú \xF0\x9F\x93\xAC", "ñandú \xF0\x9F\x93\xAC"},
      {"bad \xC3 byte \xFF", "bad \xEF\xBF\xBD byte \xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) {
    const std::string written = json_string(bytes);
    // Reading back through the library checks what the text means, not which escapes were chosen.
    EXPECT_EQ(Json::parse(written).get<std::string>(), text) << written;
  }
  EXPECT_EQ(json_string("a\x01"), "\"a\\u0001\"");
}

// One row of every column type through the writer.
std::string row_of(const char* select) {
  // The checks here are EXPECT, since gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns a string.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, select, -1, &stmt, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  std::string out = "[";
  for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
    // append_json_column writes the bare value, so brackets and commas are added here.
    if (c) out += ',';
    append_json_column(out, stmt, c);
  }
  out += ']';
  // The statement goes first: sqlite3_close refuses a connection that still has an unfinalized
  // one.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TEST(JsonText, ColumnsKeepTheirTypes) {
  // The product 1e300 * 1e300 overflows to infinity, which JSON cannot express, so it is answered
  // as null like the real NULL beside it. The second number is the lowest 64-bit integer and must
  // not slip into a real.
  EXPECT_EQ(row_of("SELECT 7, -9223372036854775808, 2.5, 3.0, 1e300 * 1e300, NULL, x'00ff10', 'año'"),
            "[7,-9223372036854775808,2.5,3.0,null,null,[0,255,16],\"año\"]");
  const Json back = Json::parse(row_of("SELECT 0.1, 3.0"));
  // Exact equality is meant: the digits written must be enough to give the same double back.
  EXPECT_EQ(back[0].get<double>(), 0.1);
  EXPECT_TRUE(back[1].is_number_float());  // a real stays a real on the way back
}

// next_value hands over the raw text of the value, still quoted and escaped; string_of turns it
// into plain text and may use scratch for that. The result is copied into a std::string because
// scratch ends with this function.
std::string read_string(const std::string& json) {
  JsonReader reader(json);
  const std::string_view value = reader.next_value();
  reader.expect_end();
  std::string scratch;
  return std::string(JsonReader::string_of(value, scratch));
}

TEST(JsonReader, StringsAreUnescapedAsAJsonParserDoes) {
  const char* texts[] = {
      R"("plain")",
      R"("q \" b \\ s \/ \b\f\n\r\t end")",
      R"("\u00f1and\u00FA \ud83d\udcec")",
      R"("{\"payload\":[1,2],\"name\":\"Ana\"}")",
      "\"raw ñ \xF0\x9F\x93\xAC\"",
      R"("")",
  };
  for (const char* text : texts) EXPECT_EQ(read_string(text), Json::parse(text).get<std::string>()) << text;
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(read_string(R"("a\ud800b\udc00")"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

// Plain runs are passed over a word at a time: a special byte at any place of a word
// must still be seen, and read or refused as a JSON parser does.
TEST(JsonReader, EveryPlaceInAWordIsLookedAt) {
  // The set mixes bytes to accept with bytes to refuse. The last one, a single backslash, depends
  // on its place: before a filler b it forms the valid escape \b, while at the end it escapes the
  // closing quote and leaves the string open.
  const std::string specials[] = {"\\\"", "\\n", "\\u00f1", "\t", "\x01", "\"", "\xC3\xB1", "\x7F", "\\"};
  // Up to 19 filler bytes span more than two words of eight bytes, with the special one tried at
  // each offset: 210 layouts for each special.
  for (std::size_t length = 0; length <= 19; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string& special : specials) {
        const std::string text = "\"" + std::string(at, 'a') + special + std::string(length - at, 'b') + "\"";
        // With exceptions off, nlohmann marks bad text as discarded, and that verdict decides
        // which of the two outcomes is required.
        const Json expected = Json::parse(text, nullptr, false);
        if (expected.is_discarded()) {
          EXPECT_THROW(read_string(text), SqlError) << text;
        } else {
          EXPECT_EQ(read_string(text), expected.get<std::string>()) << text;
        }
      }
    }
  }
}

TEST(JsonReader, BadTextIsRefusedBeforeAnythingIsRead) {
  // Some entries, such as [1]x, begin with a complete value and are wrong only in what follows,
  // which is why expect_end belongs to the check.
  const char* bad[] = {
      "",        "{",           R"({"a":1,})",   R"({"a" 1})", R"([1 2])", R"("open)",
      R"("\x")", R"("\u12g4")", "\"tab\there\"", "01",         "1.",       "-",
      "tru",     "nul",         R"({"a":1}})",   "[1]x",       "{1:2}",    R"({"a":1;"b":2})",
      "[1;2]",
  };
  for (const char* text : bad) {
    EXPECT_THROW(
        {
          JsonReader reader(text);
          reader.next_value();
          reader.expect_end();
        },
        SqlError)
        << text;
  }
  // The same texts walked level by level, as a request's arguments are read.
  const std::function<void(JsonReader&)> walk = [&](JsonReader& at) {
    // A std::function is used so that the lambda can call itself by name for nested values.
    if (at.peek() == '{') return at.read_object([&](std::string_view, JsonReader& value) { walk(value); });
    if (at.peek() == '[') return at.read_array(walk);
    at.next_value();
  };
  for (const char* text : bad) {
    EXPECT_THROW(
        {
          JsonReader reader(text);
          walk(reader);
          reader.expect_end();
        },
        SqlError)
        << text;
  }
  // The brackets balance, so depth is the sole ground for refusing this text.
  std::string deep(100, '[');
  deep += std::string(100, ']');
  JsonReader reader(deep);
  EXPECT_THROW(reader.next_value(), SqlError);
}

TEST(JsonReader, AWalkLevelByLevelSeesWhatMembersAndElementsSee) {
  const std::string text = R"( { "a" : [ 1 , { "k\u0041" : "v" , "n" : [ ] } , "x" ] , "b" : { } , "a" : null } )";
  std::vector<std::string> seen;
  JsonReader reader(text);
  reader.read_object([&](std::string_view key, JsonReader& value) {
    seen.emplace_back(key);
    // The trailing void() gives this return the same type as falling off the end of the lambda,
    // since emplace_back returns a reference.
    if (value.peek() != '[') return seen.emplace_back(value.next_value()), void();
    value.read_array([&](JsonReader& item) {
      if (item.peek() != '{') return seen.emplace_back(item.next_value()), void();
      item.read_object([&](std::string_view k, JsonReader& v) {
        seen.emplace_back(std::string(k) + "=" + std::string(v.next_value()));
      });
    });
  });
  reader.expect_end();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "1", "kA=\"v\"", "n=[ ]", "\"x\"", "b", "{ }", "a", "null"}));
}

TEST(JsonReader, MembersAndElementsInOrder) {
  const std::string text =
      R"( { "db" : "x" , "values" : [ 1 , -2.5e1 , "t" , true , false , null , [1, {"k":"v"}] ] } )";
  JsonReader reader(text);
  std::vector<std::string> keys;
  std::string_view values;
  reader.read_object([&](std::string_view key, JsonReader& value) {
    keys.emplace_back(key);
    const std::string_view member = value.next_value();
    if (key == "values") values = member;
  });
  reader.expect_end();
  EXPECT_EQ(keys, (std::vector<std::string>{"db", "values"}));
  ValueList list;
  list.read(values);
  const auto& v = list.values();
  // ASSERT stops the test here, because the indexing below would run past a shorter list.
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0].type, Value::Type::Integer);
  EXPECT_EQ(v[0].integer, 1);
  EXPECT_EQ(v[1].type, Value::Type::Real);
  EXPECT_EQ(v[1].real, -25.0);
  EXPECT_EQ(v[2].text, "t");
  // Booleans are read as the numbers 1 and 0.
  EXPECT_EQ(v[3].integer, 1);
  EXPECT_EQ(v[4].integer, 0);
  EXPECT_EQ(v[5].type, Value::Type::Null);
  EXPECT_EQ(v[6].type, Value::Type::Text);
  // A nested list is kept as its own JSON text, blank after the comma included.
  EXPECT_EQ(v[6].text, R"([1, {"k":"v"}])");
}

TEST(JsonReader, NumbersBeyondSixtyFourBitsBecomeReals) {
  ValueList list;
  list.read("[9223372036854775807, -9223372036854775808, 18446744073709551615, 1e400]");
  const auto& v = list.values();
  EXPECT_EQ(v[0].integer, INT64_MAX);
  EXPECT_EQ(v[1].integer, INT64_MIN);
  EXPECT_EQ(v[2].type, Value::Type::Real);
  // This is 2^64 - 1, too large for a signed 64-bit integer; the nearest double stands in for it,
  // the same one the literal here rounds to.
  EXPECT_EQ(v[2].real, 18446744073709551615.0);
  EXPECT_EQ(v[3].type, Value::Type::Real);
  EXPECT_TRUE(std::isinf(v[3].real));
}

TEST(JsonReader, EscapedTextsStayGoodWhileTheScratchGrows) {
  // Many escaped values: their unescaped copies move as scratch grows, the views must not.
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += std::string(i ? "," : "") + "\"v\\n" + std::to_string(i) + "\"";
  text += "]";
  ValueList list;
  list.read(text);
  ASSERT_EQ(list.values().size(), 2000u);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(list.values()[i].text, "v\n" + std::to_string(i));
  EXPECT_THROW(list.read(R"({"not":"a list"})"), SqlError);
  // The same list held 2000 values before, so null must count as an empty list and replace them.
  list.read("null");
  EXPECT_TRUE(list.values().empty());
}

}  // namespace
}  // namespace pelmora::sql
