/*
 * Checks the limits on nesting and size of address header fields at three levels: measuring one
 * value, emptying the offending fields of a whole letter, and parsing letters that hold such
 * fields. The parsing test shows that a letter keeps its other headers and its body when one field
 * is dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/header_bounds.h"
#include "mime/parser.h"

namespace pelmora::mail {
namespace {

std::string repeated(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// Deep enough to overflow any thread's stack inside GMime's group parser.
const std::string kDeepGroups = repeated("g:", 200'000) + "a@example.test";

TEST(HeaderBounds, AddressFieldsAreMeasuredForNestingAndSize) {
  struct Case {
    std::string value;
    bool within;
  };
  const Case cases[] = {
      {"Ana <ana@example.test>, b@example.test", true},
      {"equipo: a@example.test, b@example.test;, otros:;", true},
      {repeated("g:", kMaxGroupNesting) + "a@example.test", true},
      {repeated("g:", kMaxGroupNesting + 1) + "a@example.test", false},
      {repeated("g:a@example.test;", 1000), true},                 // many groups, one after another
      {"\"" + repeated("g:", 100) + "\" <a@example.test>", true},  // colons quoted
      {"<" + repeated("g:", 100) + ">", true},                     // colons inside an address
      {"(" + repeated("g:", 100) + ") a@example.test", true},      // colons in a comment
      {repeated("(", kMaxCommentNesting) + repeated(")", kMaxCommentNesting) + " a@example.test", true},
      {repeated("(", kMaxCommentNesting + 1) + " a@example.test", false},
      {repeated("a@example.test, ", kMaxAddressFieldBytes / 16 + 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(address_field_within_bounds(c.value), c.within) << c.value.substr(0, 80);
}

TEST(HeaderBounds, OnlyFieldsPastTheBoundsAreEmptied) {
  // The second "To:" stands after the blank line, in the body. It must be emptied too, since an
  // enclosed message has its headers there.
  std::string letter = "From: Ana <ana@example.test>\r\nTo: " + repeated("g:", 20) +
                       "b@example.test\r\nSubject: hola\r\n\r\nTo: " + repeated("g:", 20) + "\r\n";
  auto bounded = bound_header_structures(letter);
  ASSERT_TRUE(bounded);
  // The name, the colon and the line end of an emptied field stay, and the other lines are
  // unchanged byte for byte.
  EXPECT_EQ(*bounded, "From: Ana <ana@example.test>\r\nTo:\r\nSubject: hola\r\n\r\nTo:\r\n");
  // A letter within the limits gives no value, not a copy, so the caller can go on with its own
  // text.
  EXPECT_FALSE(bound_header_structures("From: a@example.test\r\nTo: t: b@example.test;\r\n\r\nbody\r\n"));
}

// Each of these crashed the whole program before, on every sync that met the letter.
TEST(HeaderBounds, DeeplyNestedGroupsAreReadWithoutCrashing) {
  // The Reply-To value begins on a continuation line, so a measure of the first line alone would
  // find it empty and let the groups through.
  const std::string cases[] = {
      "From: Ana <ana@example.test>\r\nTo: " + kDeepGroups + "\r\nSubject: grupos\r\n\r\ncuerpo\r\n",
      "From: " + kDeepGroups + "\r\nSubject: grupos\r\n\r\ncuerpo\r\n",
      "From: Ana <ana@example.test>\r\nReply-To:\r\n " + kDeepGroups + "\r\nSubject: grupos\r\n\r\ncuerpo\r\n",
      "From: Ana <ana@example.test>\r\nSender: " + kDeepGroups + "\r\nSubject: grupos\r\n\r\ncuerpo\r\n",
      // Inside an enclosed message, after a boundary.
      "From: Ana <ana@example.test>\r\nSubject: grupos\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\ncuerpo\r\n"
      "--b\r\nContent-Type: message/rfc822\r\n\r\nFrom: x@example.test\r\nCc: " +
          kDeepGroups + "\r\nSubject: dentro\r\n\r\ninterior\r\n--b--\r\n",
  };
  for (const std::string& letter : cases) {
    auto parsed = parse_mime_message(letter);
    ASSERT_TRUE(std::holds_alternative<ParsedMessage>(parsed));
    const ParsedMessage& m = std::get<ParsedMessage>(parsed);
    EXPECT_EQ(m.subject, "grupos");
    EXPECT_TRUE(m.to.empty());
    EXPECT_TRUE(m.reply_to.empty());
  }
  // Only To was past the limits in the first letter, so its sender and its text must come through
  // whole.
  ParsedMessage first = std::get<ParsedMessage>(parse_mime_message(cases[0]));
  ASSERT_EQ(first.from.size(), 1u);
  EXPECT_EQ(first.from[0].email, "ana@example.test");
  EXPECT_EQ(first.text, "cuerpo\r\n");
}

}  // namespace
}  // namespace pelmora::mail
