#include "mime/mime_codec.h"

#include "support/base64.h"
#include "support/fnv.h"
#include "support/utf8.h"

namespace pelmora::mail {

std::string base64_encode(std::string_view bytes) { return base64::encode(bytes); }

std::optional<std::string> base64_decode(std::string_view text) {
  try {
    return base64::decode(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

uint64_t fnv1a64(std::string_view bytes) { return fnv::fnv1a64(bytes); }

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes); }

std::string lossy_utf8(std::string_view bytes) { return utf8::repair(bytes); }

}  // namespace pelmora::mail
