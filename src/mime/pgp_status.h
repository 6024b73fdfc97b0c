#pragma once
// The parser's first word on a detached signature, before any key is tried.
#include <string>

#include "mime/message_types.h"

namespace pelmora::mail {

PgpStatus detached_signature_status(const std::string& signature);

}  // namespace pelmora::mail
