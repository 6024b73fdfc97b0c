/*
 * Converts server settings from JSON and back under the same three keys; the security word is
 * taken as it comes, unchecked here.
 */
#include "net/server_settings.h"

namespace pelmora::mail {

ServerSettings read_server_settings(const Json& value) {
  ServerSettings s;
  s.host = field_text(value, "host");
  uint32_t port = field_u32(value, "port");
  // Without this check the cast below would wrap, turning 65536 into port 0.
  if (port > 65535) throw FieldError("invalid value: integer `" + std::to_string(port) + "`, expected u16");
  s.port = static_cast<uint16_t>(port);
  s.security = field_text(value, "security");
  return s;
}

Json to_json(const ServerSettings& s) { return Json{{"host", s.host}, {"port", s.port}, {"security", s.security}}; }

}  // namespace pelmora::mail
