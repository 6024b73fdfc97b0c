#pragma once
// Fetching one message again, whole, to hand out its parts with their bytes.
#include <cstdint>
#include <string>

#include "mail/imap/imap_session.h"
#include "mime/message_types.h"

namespace pelmora::mail {

// SELECT, UID FETCH of the one UID (\Seen untouched), full parse. "missing" when the
// UID is gone or came without a body; "protocol" when the bytes are no message.
ParsedMessage imap_fetch_one(ImapSession& session, const std::string& folder, uint32_t uid);

}  // namespace pelmora::mail
