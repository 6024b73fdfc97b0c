/*
 * Checks how exported messages are read back: JSON text goes through parse_record_text and then
 * deserialize_export_message, which fills an ExportMessage or throws a FieldError. The tests
 * settle which keys may be left out, null or unknown, and the exact wording for missing and
 * repeated ones.
 */
#include <gtest/gtest.h>

#include "mime/export_message.h"

namespace pelmora::mail {
namespace {

// Turns both outcomes into one string, so a table can compare them. Only FieldError is caught;
// another exception escapes and fails the test.
std::string reader_failure(const std::string& text) {
  try {
    deserialize_export_message(parse_record_text(text));
  } catch (const FieldError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(ExportMessageReader, ReadsEveryKeyAndDefaultsTheOptionalOnes) {
  // The unknown key "extra" must be ignored, and a null name or cid reads as a missing one. An
  // attachment without mime or data gets empty strings for them.
  ExportMessage m = deserialize_export_message(parse_record_text(
      R"({"from":{"name":null,"email":"a@x"},"subject":"s","date":"d","extra":1,
          "attachments":[{"name":"n","cid":null}],"cc":[{"name":"C","email":"c@x"}]})"));
  EXPECT_EQ(m.from.email, "a@x");
  EXPECT_FALSE(m.from.name.has_value());
  EXPECT_TRUE(m.to.empty());
  ASSERT_EQ(m.cc.size(), 1u);
  EXPECT_EQ(m.cc[0].name, "C");
  EXPECT_FALSE(m.message_id.has_value());
  EXPECT_FALSE(m.in_reply_to.has_value());
  EXPECT_TRUE(m.references.empty());
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].mime, "");
  EXPECT_EQ(m.attachments[0].data_base64, "");
  EXPECT_FALSE(m.attachments[0].cid.has_value());
}

TEST(ExportMessageReader, ReadsAReplysThread) {
  ExportMessage m = deserialize_export_message(parse_record_text(
      R"({"from":{"email":"a@x"},"subject":"Re: s","date":"d","inReplyTo":"<p@x>","references":["<r@x>","<p@x>"]})"));
  EXPECT_EQ(m.in_reply_to, "<p@x>");
  EXPECT_EQ(m.references, (std::vector<std::string>{"<r@x>", "<p@x>"}));
  // A bare string where the list belongs must be refused, not read as a list of one. The wording
  // is left open.
  EXPECT_NE(reader_failure(R"({"from":{"email":"a"},"subject":"s","date":"d","references":"<p@x>"})"), "(read)");
}

TEST(ExportMessageReader, Refusals) {
  // Each record breaks one rule, so the failure names one key. A repeated key must be refused even
  // when its values differ, and an attachment needs the name that an address may leave out.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"subject":"s","date":"d"})", "missing field `from`"},
      {R"({"from":{"email":"a"},"date":"d"})", "missing field `subject`"},
      {R"({"from":{"email":"a"},"subject":"s"})", "missing field `date`"},
      {R"({"from":{"name":"n"},"subject":"s","date":"d"})", "missing field `email`"},
      {R"({"from":{"email":"a"},"subject":"s","subject":"t","date":"d"})", "duplicate field `subject`"},
      {R"({"from":{"email":"a","email":"b"},"subject":"s","date":"d"})", "duplicate field `email`"},
      {R"({"from":{"email":"a"},"subject":"s","date":"d","attachments":[{"mime":"x"}]})", "missing field `name`"},
  };
  for (const auto& [text, failure] : cases) EXPECT_EQ(reader_failure(text), failure) << text;
  // The same key in two different objects is fine.
  EXPECT_EQ(reader_failure(R"({"from":{"email":"a"},"to":[{"email":"b"},{"email":"c"}],"subject":"s","date":"d"})"),
            "(read)");
}

}  // namespace
}  // namespace pelmora::mail
