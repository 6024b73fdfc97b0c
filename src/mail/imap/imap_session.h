#pragma once
// One logged-in IMAP session: greeting, STARTTLS, LOGIN or SASL XOAUTH2,
// capabilities, tagged commands and their responses (literals included), SELECT.
// Failures are thrown as MailError; a session is never used again after one.
// A session ends by releasing its connection; only a kept one says LOGOUT (imap_logout).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/imap/imap_response.h"
#include "net/connection.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// What a session signs in with.
struct ImapCredential {
  enum class Kind { Password, AccessToken };
  Kind kind = Kind::Password;
  std::string secret;
};

// The `* SEARCH` answer of a large folder outgrows the ordinary line bound
// (about 130,000 UIDs per MiB); this one holds several million.
inline constexpr std::size_t kSearchLineBytes = 64u * 1024 * 1024;
// All the lines and literals one command's answer may bring (a SEARCH line fits):
// more fails with "protocol", so endless untagged lines cannot fill memory. A FETCH
// that streams its bodies gives its own bound.
inline constexpr std::size_t kMaxAnswerBytes = 96u * 1024 * 1024;
// What each line costs toward that bound besides its text: a line kept takes its record
// and an allocation however short it is, so endless empty, "*" or "+" lines meet the
// bound too (at most about a million lines).
inline constexpr std::size_t kAnswerLineCost = 96;

// The UID list of the selected folder as UID SEARCH ALL answered it, kept for a later call
// on the same session while the server tells no change of the folder.
struct FolderListing {
  std::string folder;
  uint32_t uid_validity = 0;
  uint64_t news = 0;  // the session's folder_news when the search was sent
  std::vector<uint32_t> uids;
};

struct ImapSession {
  explicit ImapSession(Connection c) : connection(std::move(c)) {}
  Connection connection;
  uint32_t tag_counter = 0;
  bool uidplus = false;
  bool gmail = false;
  // BINARY (RFC 3516): decoded part sizes can be asked, so big parts need not be fetched.
  bool binary = false;
  // Untagged EXISTS, EXPUNGE, VANISHED and UIDVALIDITY lines read so far, whatever command
  // they came with: each may change the selected folder's UID list.
  uint64_t folder_news = 0;
  // Set by imap_folder_uids, cleared by every SELECT.
  std::optional<FolderListing> listing;
};

// Sets what the session may use (UIDPLUS, the Gmail extension, BINARY) from what the server
// said of its capabilities, in any case. Every sign-in takes them from here, so a session
// kept from the account's test knows the same as one that logged in for a call.
void take_capabilities(ImapSession& session, std::string_view said);

// Opens and authenticates a session. Refuses an empty credential and line breaks
// in the user name or credential before connecting.
ImapSession imap_login(const ServerSettings& server, const std::string& username, const ImapCredential& credential);

void imap_authenticate_xoauth2(ImapSession& session, const std::string& username, const std::string& token);

// Writes "A<n> <command>" and answers the tag.
std::string imap_send_tagged(ImapSession& session, std::string_view command);

// Reads one response line with its literal, if it announced one.
ResponseLine imap_read_line(ImapSession& session, std::size_t max_line = kMaxLineBytes);

// Reads until the tagged completion of `tag`, handing every other line to `on_line`
// as it arrives; answers the tagged line. A tagged NO or BAD fails with "protocol", and
// so does an answer past max_answer (each line's text, literal and kAnswerLineCost).
ResponseLine imap_read_response_each(ImapSession& session, const std::string& tag,
                                     const std::function<void(ResponseLine&&)>& on_line,
                                     std::size_t max_line = kMaxLineBytes, std::size_t max_answer = kMaxAnswerBytes);

// The whole response, tagged line last.
std::vector<ResponseLine> imap_read_response(ImapSession& session, const std::string& tag,
                                             std::size_t max_line = kMaxLineBytes);

std::vector<ResponseLine> imap_command(ImapSession& session, std::string_view command,
                                       std::size_t max_line = kMaxLineBytes);

// SELECT the folder; answers its UIDVALIDITY (0 when the server names none).
uint32_t imap_select(ImapSession& session, const std::string& folder);

// NOOP: a kept session's first exchange; the server tells what changed meanwhile.
void imap_noop(ImapSession& session);

// LOGOUT, for a kept session that is ended. With await false only says it.
void imap_logout(ImapSession& session, bool await);

}  // namespace pelmora::mail
