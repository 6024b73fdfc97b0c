/*
 * Tests the rules at the border between the page and the native side. They cover which messages
 * are accepted and how their commands are split, how replies and events are written as text, and
 * which addresses may be navigated to or opened. Two further tests cover rewriting JSON text in
 * place: lone surrogate escapes on the way in and characters beyond ASCII on the way out. Most of
 * the work is done by tables whose row name or input is printed on failure.
 */
#include "shell/ipc_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace pelmora::shell {
namespace {

const std::string kKey = "rB8j%-x.Q:0[]aZ#@p!w";
const std::string kMain = "pelmora://app/index.html";

// `cmd` is a Json and not a string so that a case can pass the wrong type, such as the number 7.
Json message(std::string key, Json cmd = "lock_read", Json args = Json::object()) {
  return Json{{"cmd", std::move(cmd)}, {"args", std::move(args)}, {"key", std::move(key)}};
}

TEST(IpcAccept, OnlyTopLevelDocumentsOfOurOriginWithTheKey) {
  struct Case {
    const char* name;
    Json message;
    std::string uri;
    bool top;
    bool accepted;
  };
  // The wrong key differs from the right one in its last character only, and the overlong key
  // begins with the right one, so comparing just a prefix would fail here. The look-alike host
  // begins with "app" for the same reason: the origin has to match up to the slash.
  const Case cases[] = {
      {"our main page", message(kKey), kMain, true, true},
      {"our page with a query", message(kKey), "pelmora://app/index.html?letter=m1", true, true},
      {"a sub-frame", message(kKey), kMain, false, false},
      {"wrong key", message("rB8j%-x.Q:0[]aZ#@p!x"), kMain, true, false},
      {"empty key", message(""), kMain, true, false},
      {"key of another length", message(kKey + "x"), kMain, true, false},
      {"key not a string", Json{{"cmd", "lock_read"}, {"key", 5}}, kMain, true, false},
      {"no key", Json{{"cmd", "lock_read"}}, kMain, true, false},
      {"web page", message(kKey), "https://example.com/", true, false},
      {"our scheme, other host", message(kKey), "pelmora://evil/index.html", true, false},
      {"look-alike prefix", message(kKey), "pelmora://app.evil/index.html", true, false},
      {"blank document", message(kKey), "about:blank", true, false},
      {"not an object", Json::array({kKey}), kMain, true, false},
      {"cmd not a string", message(kKey, 7), kMain, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accept_ipc(c.message, kKey, c.uri, c.top).has_value(), c.accepted) << c.name;
  }
}

TEST(IpcAccept, KeepsTheArgumentsAndDefaultsMissingOnesToAnEmptyObject) {
  auto call = accept_ipc(message(kKey, "lock_write", Json{{"record", "x"}}), kKey, kMain, true);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "lock_write");
  EXPECT_EQ(call->args, (Json{{"record", "x"}}));
  // This message has no "args" at all. Handlers can rely on an object being there.
  auto bare = accept_ipc(Json{{"cmd", "lock_read"}, {"key", kKey}}, kKey, kMain, true);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, Json::object());
}

TEST(ChannelKey, Z85MatchesTheReferenceVectorAndKeysAreTwentyFreshCharacters) {
  // Z85 turns four bytes into five characters, so these eight bytes give ten. Three bytes are no
  // whole group, and the encoder throws instead of padding.
  const std::array<uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_THROW(z85_encode(std::array<uint8_t, 3>{1, 2, 3}), std::invalid_argument);
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    std::string key = make_channel_key();
    EXPECT_EQ(key.size(), 20u);
    keys.insert(key);
  }
  // The set drops duplicates, so eight entries mean that eight calls gave eight different keys.
  EXPECT_EQ(keys.size(), 8u);
}

TEST(ChannelKey, KeysEqualNeedsTheWholeNonEmptyKey) {
  EXPECT_TRUE(keys_equal(kKey, kKey));
  // The key has twenty characters; this leaves out the last one.
  EXPECT_FALSE(keys_equal(kKey, kKey.substr(0, 19)));
  // Two empty keys are refused although they are the same text, so a key that was never set cannot
  // match a message with an empty one.
  EXPECT_FALSE(keys_equal("", ""));
  EXPECT_FALSE(keys_equal("abc", "abd"));
}

TEST(ServiceCalls, SplitAtTheFirstColon) {
  auto sql = split_service_call("sql:execute");
  ASSERT_TRUE(sql);
  EXPECT_EQ(sql->service, "sql");
  EXPECT_EQ(sql->verb, "execute");
  // Both halves must be non-empty: ":verb" lacks the service, "window:" lacks the verb, and the
  // other two have no colon.
  for (const char* plain : {"lock_read", ":verb", "window:", ""}) {
    EXPECT_FALSE(split_service_call(plain)) << plain;
  }
}

TEST(Envelope, CarriesTheValueOrTheRawText) {
  EXPECT_EQ(Json::parse(reply_envelope_ok(Json{{"a", 1}})), (Json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(Json::parse(reply_envelope_ok(nullptr)), (Json{{"ok", true}, {"value", nullptr}}));
  // Compared as text and not parsed, because the value is already JSON and must be put in as it
  // stands, neither quoted nor encoded again.
  EXPECT_EQ(reply_envelope_ok_text(R"([{"a":1}])"), R"({"ok":true,"value":[{"a":1}]})");
  EXPECT_EQ(Json::parse(reply_envelope_error("Command x not found")),
            (Json{{"ok", false}, {"error", "Command x not found"}}));
  // Bad UTF-8 from a body must not turn into a second failure.
  EXPECT_NO_THROW(Json::parse(reply_envelope_error("bad \xFF byte")));
}

TEST(Navigation, TopLevelStaysHomeFramesMayHoldInertDocuments) {
  struct Case {
    const char* uri;
    bool main_frame;
    bool allowed;
  };
  // The inert kinds are allowed in frames only; about:blank is refused at top level, where leaving
  // the app page would lose it. Web addresses are refused in both places.
  const Case cases[] = {
      {"pelmora://app/index.html?letter=1", true, true},
      {"https://example.com/", true, false},
      {"about:blank", true, false},
      {"file:///etc/passwd", true, false},
      {"about:srcdoc", false, true},
      {"data:text/html,hi", false, true},
      {"blob:pelmora://app/1", false, true},
      {"http://example.com/", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_allowed(c.uri, c.main_frame), c.allowed) << c.uri;
}

TEST(Opener, AdmitsOnlyWebMailAndPhoneAddresses) {
  for (const char* ok : {"https://pelmora.app/x", "http://a.b", "mailto:ana@example.com", "tel:+5411"}) {
    EXPECT_TRUE(opener_url_allowed(ok)) << ok;
  }
  for (const char* refused : {"ftp://a.b", "file:///etc", "javascript:alert(1)", "HTTPS://A.B", "smb://x"}) {
    EXPECT_FALSE(opener_url_allowed(refused)) << refused;
  }
}

TEST(EventScript, EscapesThePayloadAndNamesTheSource) {
  std::string script = dispatch_script("mail-operations", Json{{"t", "</script>\u2028"}}, "letter-1");
  EXPECT_NE(script.find("\"source\":\"letter-1\""), std::string::npos);
  // U+2028 counts as a line end in older JavaScript, where it would break a string literal, so it
  // has to appear as an escape.
  EXPECT_NE(script.find("\\u2028"), std::string::npos);
  // rfind with position 0 matches only at the start, which makes this a prefix test. The guard in
  // that prefix lets the script do nothing on a page that has no dispatcher yet.
  EXPECT_EQ(script.rfind("window.__pelmoraDispatch && window.__pelmoraDispatch(", 0), 0u);
}

TEST(LoneSurrogates, BecomeReplacementCharactersSoTheCallIsNotRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"p":"cut \ud83d"})", R"({"p":"cut \ufffd"})"},
      {R"({"p":"\udcec alone"})", R"({"p":"\ufffd alone"})"},
      {R"({"p":"pair \ud83d\udcec stays"})", R"({"p":"pair \ud83d\udcec stays"})"},
      {R"({"p":"\ud83d\ud83d\udcec"})", R"({"p":"\ufffd\ud83d\udcec"})"},
      {R"({"p":"not one \\ud83d","q":"\u00f1 \n \\"})", R"({"p":"not one \\ud83d","q":"\u00f1 \n \\"})"},
      {R"({"p":"end \uD800"})", R"({"p":"end \ufffd"})"},
  };
  for (const auto& [text, expected] : cases) {
    std::string json = text;
    replace_lone_surrogate_escapes(json);
    EXPECT_EQ(json, expected) << text;
    EXPECT_FALSE(Json::parse(json, nullptr, false).is_discarded()) << json;
  }
}

TEST(BeyondAscii, EscapedWhereThatKeepsTheAnswerShorterThanTwoBytesACharacter) {
  struct Case {
    const char* what;
    std::string json;
    std::string expected;  // equal to json: left as it is
  };
  const std::string mostly_cyrillic =
      "{\"s\":\"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80\"}";
  // Going by the test's name, the limit is two bytes a character. The Cyrillic row has 18
  // characters, 9 of them letters that take six bytes escaped: 9 + 54 = 63 is over 36, so it
  // stays. The cut part has 12 characters and escapes to 10 + 12 = 22, under 24, so it is
  // rewritten.
  const Case cases[] = {
      {"ASCII only", R"({"ok":true,"value":{"s":"a\"b\\n"}})", R"({"ok":true,"value":{"s":"a\"b\\n"}})"},
      {"Latin-1 in a mostly ASCII text", "{\"s\":\"L\xc3\xadnea de prueba, a\xc3\xb1o\"}",
       R"({"s":"L\u00ednea de prueba, a\u00f1o"})"},
      {"beyond Latin-1 and beyond U+FFFF",
       "{\"s\":\"precio 5 \xe2\x82\xac, una cara \xf0\x9f\x98\x80 y m\xc3\xa1s texto para que compense\"}",
       R"({"s":"precio 5 \u20ac, una cara \ud83d\ude00 y m\u00e1s texto para que compense"})"},
      {"a key beyond ASCII too", "{\"cl\xc3\xa1ve larga de verdad\":1}", R"({"cl\u00e1ve larga de verdad":1})"},
      {"mostly beyond ASCII: longer escaped", mostly_cyrillic, mostly_cyrillic},
      {"not UTF-8", "{\"s\":\"a\xff b con mucho texto alrededor\"}", "{\"s\":\"a\xff b con mucho texto alrededor\"}"},
      {"a part cut inside a string", "o: a\xc3\xb1o y m\xc3\xa1s", R"(o: a\u00f1o y m\u00e1s)"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    std::string json = c.json;
    escape_beyond_ascii(json);
    EXPECT_EQ(json, c.expected) << c.what;
    // Text that was rewritten must be ASCII throughout; a partly escaped result would gain
    // nothing.
    if (json != c.json) {
      EXPECT_TRUE(std::all_of(json.begin(), json.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
          << c.what;
    }
    // Read as JSON, the escaped text is the same value.
    if (Json::accept(c.json)) {
      EXPECT_EQ(Json::parse(json), Json::parse(c.json)) << c.what;
    }
  }
}

}  // namespace
}  // namespace pelmora::shell
