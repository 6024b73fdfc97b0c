#pragma once
// POP3: the inbox brought over in batches, and deletions that take effect at QUIT.
// Messages are named by a 52-bit hash of their UIDL, so they fit the IMAP shape.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/credentials.h"
#include "net/connection.h"
#include "net/server_settings.h"

namespace pelmora::mail {

inline constexpr std::size_t kPop3BatchSize = 60;

// 64-bit FNV-1a of the UIDL's bytes, low 52 bits, 0 becoming 1.
uint64_t uidl_hashes(const std::string& uidl);

struct UidlEntry {
  uint32_t number = 0;
  std::string uidl;
};
struct SizeEntry {
  uint32_t number = 0;
  uint64_t size = 0;
};
std::optional<UidlEntry> parse_uidl_line(const std::string& line);
std::optional<SizeEntry> parse_stat_line(const std::string& line);

bool pop3_expect_ok(const std::string& status_line);

// Logged in (USER/PASS, after STLS when asked). Throws MailError.
Connection pop3_open(const ServerSettings& server, const std::string& username, const Credential& credential,
                     std::string* greeting_out = nullptr);
// One command line, one status line.
std::string pop3_command(Connection& connection, const std::string& command);
// The body of a "+OK" multi-line answer, its bytes as the server sent them, each
// line ending in CR LF and un-stuffed of one leading ".".
// The answer may take the exchange budget of a message of expected_bytes.
std::string pop3_read_multiline(Connection& connection, const std::string& command, std::uint64_t expected_bytes = 0);
// pop3_read_multiline in two halves, so a caller can do its own work while the server
// prepares the answer: the command sent, then its answer read.
void pop3_send(Connection& connection, const std::string& command);
std::string pop3_read_multiline_answer(Connection& connection, std::uint64_t expected_bytes = 0);
// LIST and UIDL answers are kept as one entry per line: besides its text each line
// counts what its entry costs, and the whole may take kPop3MaxListingBytes (about a
// million messages of ordinary listing lines); more fails with "protocol".
inline constexpr std::size_t kPop3MaxListingBytes = 96u * 1024 * 1024;
inline constexpr std::size_t kPop3ListingLineCost = 48;
// A listing's body under that bound.
std::string pop3_read_listing(Connection& connection, const std::string& command);
std::vector<UidlEntry> pop3_uidl(Connection& connection);
std::vector<SizeEntry> pop3_list(Connection& connection);
// QUIT; true when the server answered +OK (only then did deletions take effect).
bool pop3_quit(Connection& connection);

}  // namespace pelmora::mail
