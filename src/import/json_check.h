#pragma once
// Whether a text is exactly one JSON object, without building it: the PST reader's
// lines come from a child process and are checked before they join the reply.
#include <string_view>

namespace pelmora::mail {

// RFC 8259 syntax with valid UTF-8 throughout; white space allowed around the object.
bool is_json_object_text(std::string_view text);

}  // namespace pelmora::mail
