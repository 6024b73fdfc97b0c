/*
 * Converts parsed messages into the smaller sync record and into JSON. A ParsedMessage goes
 * through to_sync_form to serialize_parsed_field, while attachments with their bytes go through
 * to_import_attachments and serialize_attachment_data. Message texts enter the JSON through
 * json_text, which repairs invalid UTF-8. A field added to the sync record has to be set in both
 * to_sync_form overloads and written in the serializer, since each lists the fields by hand.
 */
#include "mime/message_types.h"

#include "mime/mime_codec.h"

namespace pelmora::mail {

PgpStatus pgp_status_new(std::string state) {
  PgpStatus s;
  s.state = std::move(state);
  return s;
}
void pgp_status_set_detail(PgpStatus& status, std::string detail) { status.detail = std::move(detail); }
void pgp_status_set_method(PgpStatus& status, std::string method) { status.method = std::move(method); }

// Filled by position, so it depends on the order in which PartSummary declares its members.
PartSummary summarize_part(const ParsedPart& part) { return {part.name, part.mime, part.size}; }

// Copies the fields, so the message stays usable afterwards; the overload below suits a message
// that is no longer needed.
ParsedMessageSync to_sync_form(const ParsedMessage& m) {
  ParsedMessageSync s;
  s.message_id = m.message_id;
  s.references = m.references;
  s.subject = m.subject;
  s.from = m.from;
  s.to = m.to;
  s.cc = m.cc;
  s.reply_to = m.reply_to;
  s.date = m.date;
  s.text = m.text;
  s.html = m.html;
  s.preview = m.preview;
  for (const auto& part : m.attachments) s.attachments.push_back(summarize_part(part));
  s.pgp = m.pgp;
  s.signature = m.signature;
  return s;
}

// The moved texts and lists are left in an unspecified state, so the caller must not rely on their
// contents afterwards.
ParsedMessageSync to_sync_form(ParsedMessage&& m) {
  ParsedMessageSync s;
  s.message_id = std::move(m.message_id);
  s.references = std::move(m.references);
  s.subject = std::move(m.subject);
  s.from = std::move(m.from);
  s.to = std::move(m.to);
  s.cc = std::move(m.cc);
  s.reply_to = std::move(m.reply_to);
  s.date = std::move(m.date);
  s.text = std::move(m.text);
  s.html = std::move(m.html);
  s.preview = std::move(m.preview);
  s.attachments.reserve(m.attachments.size());
  // Only the name and type are moved out; the attachment's bytes stay behind in the message.
  for (auto& part : m.attachments) s.attachments.push_back({std::move(part.name), std::move(part.mime), part.size});
  s.pgp = std::move(m.pgp);
  s.signature = std::move(m.signature);
  return s;
}

std::vector<AttachmentData> to_import_attachments(const std::vector<ParsedPart>& parts) {
  std::vector<AttachmentData> out;
  out.reserve(parts.size());
  // The size is copied from the part and not measured on the base64 text, which is longer: 3 bytes
  // become 4 characters.
  for (const auto& p : parts) out.push_back({p.name, p.mime, p.size, base64_encode(p.data), p.cid});
  return out;
}

Json json_text(const std::string& text) {
  // The JSON library accepts invalid UTF-8 in a string but by default throws when dumping it, so
  // the repair has to happen here. Valid text is kept byte for byte.
  if (is_valid_utf8(text)) return Json(text);
  return Json(lossy_utf8(text));
}

Json json_optional_text(const std::optional<std::string>& text) {
  // Absent text becomes an explicit null, so the key stays present in the object.
  if (!text) return Json(nullptr);
  return json_text(*text);
}

Json serialize_address(const ParsedAddress& a) {
  Json j = Json::object();
  j["name"] = json_optional_text(a.name);
  j["email"] = json_text(a.email);
  return j;
}

Json serialize_address_list(const std::vector<ParsedAddress>& addresses) {
  Json j = Json::array();
  for (const auto& a : addresses) j.push_back(serialize_address(a));
  return j;
}

Json serialize_part_summaries(const std::vector<PartSummary>& parts) {
  Json j = Json::array();
  for (const auto& p : parts) {
    Json item = Json::object();
    item["name"] = json_text(p.name);
    item["mime"] = json_text(p.mime);
    item["size"] = p.size;
    j.push_back(std::move(item));
  }
  return j;
}

Json serialize_pgp_block(const PgpBlock& block) {
  Json j = Json::object();
  j["armored"] = json_text(block.armored);
  if (block.detached) j["detached"] = json_text(*block.detached);
  return j;
}

Json serialize_pgp_status(const PgpStatus& s) {
  Json j = Json::object();
  j["state"] = json_text(s.state);
  // From here on, absent details are left out and not written as null, so a reader has to test for
  // the key.
  if (s.signer) j["signer"] = json_text(*s.signer);
  if (s.key_id) j["keyId"] = json_text(*s.key_id);
  if (s.fingerprint) j["fingerprint"] = json_text(*s.fingerprint);
  if (s.method) j["method"] = json_text(*s.method);
  if (s.detail) j["detail"] = json_text(*s.detail);
  return j;
}

Json serialize_signature(const PgpStatus& status) { return serialize_pgp_status(status); }

Json serialize_parsed_field(const ParsedMessageSync& m) {
  Json j = Json::object();
  j["messageId"] = json_optional_text(m.message_id);
  // Set to an array first, so that a message without references gives [] and not null.
  j["references"] = Json::array();
  for (const auto& id : m.references) j["references"].push_back(json_text(id));
  j["subject"] = json_text(m.subject);
  j["from"] = serialize_address_list(m.from);
  j["to"] = serialize_address_list(m.to);
  j["cc"] = serialize_address_list(m.cc);
  j["replyTo"] = serialize_address_list(m.reply_to);
  j["date"] = json_optional_text(m.date);
  j["text"] = json_optional_text(m.text);
  j["html"] = json_optional_text(m.html);
  j["preview"] = json_text(m.preview);
  j["attachments"] = serialize_part_summaries(m.attachments);
  // Unlike messageId or date, which become null when absent, these two keys are omitted.
  if (m.pgp) j["pgp"] = serialize_pgp_block(*m.pgp);
  if (m.signature) j["signature"] = serialize_signature(*m.signature);
  return j;
}

Json serialize_attachment_data(const AttachmentData& a) {
  Json j = Json::object();
  j["name"] = json_text(a.name);
  j["mime"] = json_text(a.mime);
  j["size"] = a.size;
  // Stored without the UTF-8 check, since base64 text is plain ASCII.
  j["dataBase64"] = a.data_base64;
  j["cid"] = json_optional_text(a.cid);
  return j;
}

}  // namespace pelmora::mail
