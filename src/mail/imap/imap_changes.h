#pragma once
// Changes carried to the server over an open session: flags, expunge, copy-and-
// delete moves, the Gmail archive and APPEND with a synchronising literal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/imap/imap_session.h"

namespace pelmora::mail {

// UID STORE +FLAGS/-FLAGS; nothing is sent when either list is empty.
void imap_uid_store(ImapSession& session, const std::vector<uint32_t>& uids, const std::vector<std::string>& flags,
                    bool add);

// Removes the UIDs (already marked \Deleted) from the selected folder. With UIDPLUS:
// UID EXPUNGE of exactly these. Without it EXPUNGE would also take messages another
// client only marked \Deleted, so it runs only when UID SEARCH DELETED finds none
// outside the request; otherwise it fails with "protocol" and kExpungeBlocked, the
// UIDs left marked.
void imap_expunge(ImapSession& session, const std::vector<uint32_t>& uids);
inline constexpr std::string_view kExpungeBlocked =
    "el servidor no permite borrar solo estos mensajes: otros de la carpeta esperan borrarse";

// APPEND; answers the new UID from APPENDUID, or 0.
uint32_t imap_append(ImapSession& session, const std::string& folder, const std::vector<std::string>& flags,
                     std::string_view bytes);

// UID COPY to `to`, then \Deleted and expunge in the selected folder; answers the
// first COPYUID destination UID, or 0.
uint32_t imap_move_selected(ImapSession& session, const std::string& to, const std::vector<uint32_t>& uids);

}  // namespace pelmora::mail
