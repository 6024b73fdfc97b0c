#pragma once
// How IMAP command arguments are written and checked, and which UIDs a sync asks for.
// Pure functions: no session, no I/O.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/imap/folder_cursor.h"
#include "support/text.h"

namespace pelmora::mail {

// At most this many UIDs travel in one UID FETCH.
inline constexpr std::size_t kFetchChunk = 20;
// UID FETCH commands sent ahead of their answers, so the server always has the next one
// to answer while the client reads (their bodies wait in the server and the socket, not here).
inline constexpr std::size_t kFetchesInFlight = 4;
// A folder seen for the first time (or after a UIDVALIDITY change) brings at most this many.
inline constexpr std::size_t kFirstSyncCap = 200;
// Page size of mail_imap_older when the caller asks for 0.
inline constexpr uint64_t kOlderDefaultPage = 100;

// The IMAP quoted string: '"', each '"' and '\' escaped with '\', '"'. Nothing else is encoded.
std::string imap_quote(std::string_view text);

// No CR, LF or NUL: the name can go inside a command line as one quoted string.
bool is_mailbox_name_sendable(std::string_view name);
// A folder name as a command argument; "protocol" for a name that is not sendable,
// so no second command can ride on it.
std::string imap_mailbox(std::string_view name);

// UIDs in decimal joined with ",", in the given order (no ranges).
std::string uid_set(const std::vector<uint32_t>& uids);

// "(" flags joined with one space ")".
std::string flag_list(const std::vector<std::string>& flags);

// A flag the page may send: an atom, or "\" followed by an atom.
bool is_flag_atom(std::string_view flag);

// Problems with arguments that would end up on the wire; the detail of a "config" failure.
std::optional<std::string> folder_name_problem(std::string_view name);
std::optional<std::string> flags_problem(const std::vector<std::string>& flags);

// The UIDs cut, in order, into chunks of at most `size`.
std::vector<std::vector<uint32_t>> uid_chunks(const std::vector<uint32_t>& uids, std::size_t size = kFetchChunk);

// The cursor's lastUid when a cursor named exactly `folder` (first match) has this
// UIDVALIDITY, else 0.
uint32_t sync_threshold(const std::vector<FolderCursor>& cursors, const std::string& folder, uint32_t uid_validity);

// UIDs above the threshold in the server's order; with threshold 0 only the last 200.
std::vector<uint32_t> choose_new_uids(const std::vector<uint32_t>& all, uint32_t threshold);

// The last `limit` (100 for 0) UIDs at most `before` - 1 (wrapping: before 0 keeps all).
std::vector<uint32_t> choose_older_uids(const std::vector<uint32_t>& all, uint32_t before, uint64_t limit);

// Folder filters of mail_imap_sync: names compared ignoring ASCII case.
bool name_listed(const std::vector<std::string>& names, std::string_view name);

// A decimal number as the protocol writes it, one optional leading "+"; nothing for
// an empty text, another character or an overflow.
std::optional<uint32_t> parse_u32(std::string_view text);
std::optional<uint64_t> parse_u64(std::string_view text);

}  // namespace pelmora::mail
