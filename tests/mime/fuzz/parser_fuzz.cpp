// Any bytes through the parser, as a whole message and as the value of every header
// field that is read for its structure: no crash, and every record it gives serialises.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/header_bounds.h"
#include "mime/mime_codec.h"
#include "mime/parser.h"

namespace {

void parse_and_serialise(std::string_view bytes) {
  using namespace pelmora::mail;
  auto full = parse_mime_message(bytes);
  if (auto* m = std::get_if<ParsedMessage>(&full)) {
    // The import writes the bodies without checking them: they must come out valid UTF-8.
    for (const auto* body : {&m->text, &m->html})
      if (*body && !is_valid_utf8(**body)) __builtin_trap();
    // dump() throws on invalid UTF-8; an uncaught throw aborts and counts as a find.
    (void)serialize_parsed_field(to_sync_form(*m)).dump();
    for (const auto& a : to_import_attachments(m->attachments)) (void)serialize_attachment_data(a).dump();
    for (const auto& a : to_import_attachments(m->inline_parts)) (void)serialize_attachment_data(a).dump();
    (void)serialize_address_list(m->bcc).dump();
  }
  (void)serialize_parsed_field(parse_message(bytes)).dump();
}

// The bytes as one header value: line ends folded, so the value stays one field.
std::string as_header_value(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (char c : bytes) {
    out += c;
    if (c == '\n') out += ' ';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  parse_and_serialise(bytes);

  static constexpr std::array<const char*, 9> kFields = {
      "From", "To", "Reply-To", "Sender", "Subject", "References", "Date", "Content-Type", "Content-Disposition"};
  std::string value = as_header_value(bytes);
  (void)pelmora::mail::address_field_within_bounds(value);
  std::string message = "MIME-Version: 1.0\r\n";
  for (const char* field : kFields) message.append(field).append(": ").append(value).append("\r\n");
  message += "\r\nbody\r\n";
  parse_and_serialise(message);
  return 0;
}
