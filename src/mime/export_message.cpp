/*
 * Turns JSON into the ExportMessage record and refuses malformed input with FieldError. The
 * message reader takes its fields in a fixed order and hands nested objects to the address and
 * attachment readers, so the first bad field ends the whole read. parse_record_text covers the
 * earlier step, from text to Json, where repeated keys can still be seen.
 */
#include "mime/export_message.h"

#include <algorithm>

namespace pelmora::mail {

namespace {

// A missing key and an explicit null both give an empty list; any other value that is not an array
// throws. A bad item throws out of the loop, so a partial list is never returned.
std::vector<ExportAddress> address_list(const Json& object, const char* key) {
  std::vector<ExportAddress> out;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw FieldError(invalid_type(*it, "a sequence"));
  for (const Json& item : *it) out.push_back(deserialize_export_address(item));
  return out;
}

}  // namespace

ExportAddress deserialize_export_address(const Json& value) {
  ExportAddress a;
  a.name = field_optional_text(value, "name");
  a.email = field_text(value, "email");
  return a;
}

ExportAttachment deserialize_export_attachment(const Json& value) {
  ExportAttachment a;
  a.name = field_text(value, "name");
  // Without a value, mime and data become empty strings, while cid stays optional so that its
  // absence can still be told from an empty text.
  a.mime = field_optional_text(value, "mime").value_or("");
  a.data_base64 = field_optional_text(value, "dataBase64").value_or("");
  a.cid = field_optional_text(value, "cid");
  return a;
}

ExportMessage deserialize_export_message(const Json& value) {
  if (!value.is_object()) throw FieldError(invalid_type(value, "struct ExportMessage"));
  ExportMessage m;
  auto from = value.find("from");
  if (from == value.end()) throw FieldError("missing field `from`");
  m.from = deserialize_export_address(*from);
  m.to = address_list(value, "to");
  m.cc = address_list(value, "cc");
  m.bcc = address_list(value, "bcc");
  m.reply_to = address_list(value, "replyTo");
  m.subject = field_text(value, "subject");
  m.date = field_text(value, "date");
  m.message_id = field_optional_text(value, "messageId");
  m.in_reply_to = field_optional_text(value, "inReplyTo");
  // A missing or null list leaves references empty; only a present one reaches the list reader.
  if (auto refs = value.find("references"); refs != value.end() && !refs->is_null()) {
    m.references = field_text_list(value, "references");
  }
  m.text = field_optional_text(value, "text");
  m.html = field_optional_text(value, "html");
  auto atts = value.find("attachments");
  if (atts != value.end() && !atts->is_null()) {
    if (!atts->is_array()) throw FieldError(invalid_type(*atts, "a sequence"));
    for (const Json& item : *atts) m.attachments.push_back(deserialize_export_attachment(item));
  }
  return m;
}

}  // namespace pelmora::mail

namespace pelmora::mail {

// Keeps a stack with one key list per open object, so a key is compared only with those of its own
// object: {"a":{"a":1}} passes, {"a":1,"a":2} throws.
Json parse_record_text(std::string_view text) {
  std::vector<std::vector<std::string>> seen;  // the keys of each open object
  auto check = [&seen](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case Json::parse_event_t::key: {
        std::string key = parsed.get<std::string>();
        auto& keys = seen.back();
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) throw FieldError("duplicate field `" + key + "`");
        keys.push_back(std::move(key));
        break;
      }
      default:
        break;
    }
    // Returning true keeps the value; false would make the parser drop it from the result.
    return true;
  };
  try {
    return Json::parse(text, check);
  } catch (const Json::exception& e) {
    // Syntax errors are rethrown as FieldError, the same type a bad field gives.
    throw FieldError(e.what());
  }
}

}  // namespace pelmora::mail
