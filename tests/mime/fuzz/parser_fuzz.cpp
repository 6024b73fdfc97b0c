// Any bytes through the parser: no crash, and every record it gives serialises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mime/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmora::mail;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto full = parse_mime_message(bytes);
  if (auto* m = std::get_if<ParsedMessage>(&full)) {
    // dump() throws on invalid UTF-8; an uncaught throw aborts and counts as a find.
    (void)serialize_parsed_field(to_sync_form(*m)).dump();
    for (const auto& a : to_import_attachments(m->attachments)) (void)serialize_attachment_data(a).dump();
    for (const auto& a : to_import_attachments(m->inline_parts)) (void)serialize_attachment_data(a).dump();
    (void)serialize_address_list(m->bcc).dump();
  }
  (void)serialize_parsed_field(parse_message(bytes)).dump();
  return 0;
}
