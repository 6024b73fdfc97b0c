#pragma once
// The record every outgoing message is written from (send, append, export).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_fields.h"

namespace pelmora::mail {

struct ExportAddress {
  std::optional<std::string> name;
  std::string email;
};

struct ExportAttachment {
  std::string name;
  std::string mime;
  std::string data_base64;
  std::optional<std::string> cid;
};

struct ExportMessage {
  ExportAddress from;
  std::vector<ExportAddress> to, cc, bcc, reply_to;
  std::string subject;
  std::string date;
  std::optional<std::string> message_id;
  // A reply's thread: the parent's Message-ID and the chain it belongs to.
  std::optional<std::string> in_reply_to;
  std::vector<std::string> references;
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::vector<ExportAttachment> attachments;
};

// Readers of the JSON forms; they throw FieldError naming what is wrong.
ExportAddress deserialize_export_address(const Json& value);
ExportAttachment deserialize_export_attachment(const Json& value);
ExportMessage deserialize_export_message(const Json& value);

}  // namespace pelmora::mail

namespace pelmora::mail {

// Reads a JSON text as the record readers expect it: a key given twice in one object is
// refused with FieldError "duplicate field `key`" (a parsed Json keeps only one of them).
Json parse_record_text(std::string_view text);

}  // namespace pelmora::mail
