#include <gtest/gtest.h>

#include <random>

#include "support/fnv.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora {
namespace {

TEST(Fnv, KnownVectors) {
  // Published FNV-1a test vectors (over bytes).
  EXPECT_EQ(fnv::fnv1a32(""), 0x811c9dc5u);
  EXPECT_EQ(fnv::fnv1a32("a"), 0xe40c292cu);
  EXPECT_EQ(fnv::fnv1a32("foobar"), 0xbf9cf968u);
  EXPECT_EQ(fnv::fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv::fnv1a64("foobar"), 0x85944171f73967e8ull);
  EXPECT_EQ(fnv::fnv1a64(std::string_view("\xff", 1)), (0xcbf29ce484222325ull ^ 0xff) * 0x100000001b3ull);
}

TEST(Fnv, OverUtf16UnitsMatchesBytesForAsciiAndDiffersBeyond) {
  EXPECT_EQ(fnv::fnv1a32_utf16("foobar"), fnv::fnv1a32("foobar"));
  EXPECT_EQ(fnv::fnv1a64_utf16("foobar"), fnv::fnv1a64("foobar"));
  // "ñ" is one unit 0x00F1, XORed in whole.
  EXPECT_EQ(fnv::fnv1a32_utf16("ñ"), (2166136261u ^ 0xF1u) * 16777619u);
  EXPECT_NE(fnv::fnv1a32_utf16("ñ"), fnv::fnv1a32("ñ"));
  // "€" is the unit 0x20AC; "😀" the two surrogates D83D DE00.
  EXPECT_EQ(fnv::fnv1a32_utf16("€"), (2166136261u ^ 0x20ACu) * 16777619u);
  EXPECT_EQ(fnv::fnv1a32_utf16("😀"), (((2166136261u ^ 0xD83Du) * 16777619u) ^ 0xDE00u) * 16777619u);
  EXPECT_EQ(fnv::fnv_hex(""), "811c9dc5");
  EXPECT_EQ(fnv::fnv_hex("a"), "e40c292c");
}

TEST(Utf8, RepairReplacesEachBadSequence) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"ñandú €😀", "ñandú €😀"},
      {"a\xff"
       "b",
       "a\uFFFDb"},
      {"\xc3", "\uFFFD"},      // cut short
      {"\xe2\x82", "\uFFFD"},  // one maximal subpart
      {"\xe2\x82x", "\uFFFDx"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // over-long
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xe0\x9f\xbf", "\uFFFD\uFFFD\uFFFD"},            // over-long in three bytes
      {"\xf0\x8f\xbf\xbf", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // over-long in four bytes
      {"\xf5\x80", "\uFFFD\uFFFD"},                      // no lead byte above F4
      {"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
       "\u0080 \u07FF \u0800 \uD7FF \uFFFF \U00010000 \U0010FFFF"},  // the edges of each length
      {"\xe2\x82\xac\xf0\x9f", "\u20AC\uFFFD"},                      // cut short after a whole one
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(utf8::repair(in), out) << in;
    EXPECT_EQ(utf8::is_valid(in), in == out) << in;
    // ASCII is checked eight bytes at a time: each sequence is also tried at every
    // offset within and across those words, with ASCII on both sides.
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 9}) {
        const std::string head(before, 'h'), tail(after, 't');
        const std::string text = head + std::string(in) + tail;
        EXPECT_EQ(utf8::is_valid(text), in == out) << before << " " << after << " " << in;
        EXPECT_EQ(utf8::repair(text), head + std::string(out) + tail) << before << " " << after << " " << in;
      }
    }
  }
}

// trim_text as a walk over every code point: spaces (Unicode ones included) cut at both
// ends, each lead byte taking its continuation bytes whatever they are.
std::string trimmed_by_walk(std::string_view text) {
  size_t start = 0, end = 0, pos = 0;
  bool seen = false;
  while (pos < text.size()) {
    size_t at = pos;
    char32_t cp = next_code_point(text, pos);
    if (!is_unicode_space(cp)) {
      if (!seen) start = at;
      seen = true;
      end = pos;
    }
  }
  return seen ? std::string(text.substr(start, end - start)) : std::string();
}

TEST(TrimText, CutsSpacesAtBothEndsAsAWalkOverCodePointsWould) {
  const char* cases[] = {"",
                         " ",
                         "  hola  ",
                         "\t\r\n x \v\f",
                         "a",
                         "\xC2\xA0hola\xE3\x80\x80",
                         " a\xE2\x80\xA8",
                         "x\xE2"
                         "a ",
                         "x\xC3 ",
                         "\xE2  x",
                         "a\xE2",
                         "\xF0"
                         "abc ",
                         " \xE2\x80\x83 ",
                         "\xff \xfe"};
  for (std::string_view c : cases) EXPECT_EQ(trim_text(c), trimmed_by_walk(c)) << c;
  // Random texts of spaces, letters, whole and broken sequences.
  const std::vector<std::string> pieces = {" ",
                                           "\t",
                                           "\n",
                                           "a",
                                           "z",
                                           "\xC3\xB1",
                                           "\xC2\xA0",
                                           "\xE3\x80\x80",
                                           "\xE2\x80\x83",
                                           "\xC3",
                                           "\xE2",
                                           "\xF0",
                                           "\x80",
                                           "\xF0\x9F\x98\x80"};
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 9); n > 0; --n) text += pieces[random() % pieces.size()];
    ASSERT_EQ(trim_text(text), trimmed_by_walk(text)) << text;
  }
}

TEST(Utf8, Utf16RoundTrip) {
  EXPECT_EQ(utf8::to_utf16("aé€😀"), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(utf8::from_utf16(u"aé€😀"), "aé€😀");
  EXPECT_EQ(utf8::from_utf16(std::u16string{u'a', 0xD83D, u'b'}), "a\uFFFDb");  // lone surrogate
  EXPECT_EQ(utf8::from_utf16(std::u16string{0xDE00}), "\uFFFD");
  EXPECT_EQ(utf8::to_utf16("\xff"), std::u16string{0xFFFD});
}

}  // namespace
}  // namespace pelmora
