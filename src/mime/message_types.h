#pragma once
// The records a parsed message travels in, and their JSON forms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace pelmora::mail {

struct ParsedAddress {
  std::optional<std::string> name;  // absent when empty
  std::string email;                // never empty
};

// One part of a message with its bytes: decoded UTF-8 text for text parts, the raw
// bytes of a nested message, the transfer-decoded bytes of anything else.
struct ParsedPart {
  std::string name;
  std::string mime;
  std::string data;
  std::optional<std::string> cid;
  uint64_t size = 0;
  // Instead of `data`, the bytes as base64 without line breaks, exactly as encoding `data`
  // would write them; only when asked for and the part came so encoded.
  std::optional<std::string> base64 = std::nullopt;
};

// A part as the sync form shows it: no bytes, no content id.
struct PartSummary {
  std::string name;
  std::string mime;
  uint64_t size = 0;
};

// A part with its bytes in standard base64, as the import and part fetches answer it.
struct AttachmentData {
  std::string name;
  std::string mime;
  uint64_t size = 0;
  std::string data_base64;
  std::optional<std::string> cid;
};

// Signed or encrypted material kept for a later check.
struct PgpBlock {
  std::string armored;
  std::optional<std::string> detached;
};

// The outcome of a signature check, or the parser's first word on the material.
struct PgpStatus {
  std::string state;  // "none" | "valid" | "invalid" | "unknown-key" | "encrypted"
  std::optional<std::string> signer;
  std::optional<std::string> key_id;
  std::optional<std::string> fingerprint;
  std::optional<std::string> method;  // "inline" | "detached"
  std::optional<std::string> detail;
};

PgpStatus pgp_status_new(std::string state);
void pgp_status_set_detail(PgpStatus& status, std::string detail);
void pgp_status_set_method(PgpStatus& status, std::string method);

// The full record, as the import keeps it.
struct ParsedMessage {
  std::optional<std::string> message_id;
  std::vector<std::string> references;  // the References chain, oldest first, without angle brackets
  std::string subject;
  std::vector<ParsedAddress> from, to, cc, bcc, reply_to;
  std::optional<std::string> date;
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::string preview;
  std::vector<ParsedPart> attachments;
  std::vector<ParsedPart> inline_parts;
  std::optional<PgpBlock> pgp;
  std::optional<PgpStatus> signature;
};

// The sync form handed to the page under "parsed": no bcc, no inline parts, no bytes.
struct ParsedMessageSync {
  std::optional<std::string> message_id;
  std::vector<std::string> references;
  std::string subject;
  std::vector<ParsedAddress> from, to, cc, reply_to;
  std::optional<std::string> date;
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::string preview;
  std::vector<PartSummary> attachments;
  std::optional<PgpBlock> pgp;
  std::optional<PgpStatus> signature;
};

ParsedMessageSync to_sync_form(const ParsedMessage& message);
ParsedMessageSync to_sync_form(ParsedMessage&& message);  // moves the texts instead of copying them
PartSummary summarize_part(const ParsedPart& part);
std::vector<AttachmentData> to_import_attachments(const std::vector<ParsedPart>& parts);

// JSON forms. Texts that are not valid UTF-8 are written with U+FFFD, so these never throw.
Json serialize_parsed_field(const ParsedMessageSync& message);
Json serialize_address(const ParsedAddress& address);
Json serialize_address_list(const std::vector<ParsedAddress>& addresses);
Json serialize_part_summaries(const std::vector<PartSummary>& parts);
Json serialize_pgp_block(const PgpBlock& block);
Json serialize_pgp_status(const PgpStatus& status);
Json serialize_signature(const PgpStatus& status);  // same form as serialize_pgp_status
Json serialize_attachment_data(const AttachmentData& attachment);
// A JSON string value holding `text`, with invalid UTF-8 replaced.
Json json_text(const std::string& text);
Json json_optional_text(const std::optional<std::string>& text);

}  // namespace pelmora::mail
