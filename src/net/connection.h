#pragma once
// The one road to every server: TCP with fixed time-outs, TLS at once or after
// STARTTLS/STLS, one read buffer for lines and byte counts. Every failure is a
// thrown MailError (mail/mail_error.h).
//
// A protocol session:
//   Connection c = connect_server(settings);          // TLS at once for "tls"
//   std::string greeting = read_reply_line(c);
//   if (is_starttls(settings)) {
//     write_line(c, "a1 STARTTLS");  ... read the positive answer ...
//     c = starttls_upgrade(std::move(c));             // drops bytes read ahead
//   }
//   write_line(c, "a2 LOGIN ...");                    // guard with has_line_break first
//   std::string literal = read_exact_bytes(c, n);     // n announced by the server
//   // the connection closes when `c` goes out of scope (no goodbye is sent)
//
// Time-outs: 15 s per connect attempt (every resolved address is tried in turn),
// 15 s per read or write, and a deadline on the whole exchange (see
// set_exchange_deadline) so a server that drips bytes cannot hold a call forever. A Connection belongs to one thread at
// a time; after a failure it must not be used again. Writes never raise SIGPIPE.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/mail_error.h"
#include "net/server_settings.h"

namespace pelmora::mail {

// A server line may not exceed this many bytes, its line end included.
inline constexpr std::size_t kMaxLineBytes = 1'048'576;
// Bytes that one byte read (a literal, a body, an answer until close) may collect:
// above any message or attachment a mailbox holds; storage grows only as bytes
// arrive, so an announced count never allocates by itself (read_exact_bytes takes
// room for the whole count only once a quarter of it has come).
inline constexpr std::size_t kMaxReadBytes = 512u * 1024 * 1024;
inline constexpr std::chrono::seconds kIoTimeout{15};
// What one exchange (a greeting and sign-in, one command and its answer) may take in
// all: a base, and a share for each message the command moves.
inline constexpr std::chrono::seconds kExchangeBase{60};
inline constexpr std::chrono::seconds kExchangePerMessage{10};
// A message's share is counted again for every this many bytes it carries.
inline constexpr std::size_t kExchangeBytesPerShare = 1024 * 1024;
// The most shares one exchange counts, those of the largest message read: a size or
// count a server names cannot stretch the deadline past that (60 + 5,130 s).
inline constexpr std::size_t kExchangeMostShares = 1 + kMaxReadBytes / kExchangeBytesPerShare;

// A plain socket or a TLS session owning it. Protocol code never needs it directly.
class ConnectionStream {
 public:
  virtual ~ConnectionStream() = default;
  // Up to size bytes; 0 at the end of the stream. Throws MailError. `coming`: bytes the
  // peer is known to owe still (the rest of an announced count), so the stream may wait for
  // that many, up to its own limit, instead of waking for every segment.
  virtual std::size_t read(char* data, std::size_t size, std::size_t coming = 0) = 0;
  virtual void write_all(std::string_view bytes) = 0;
  virtual bool is_tls() const = 0;
  // Bytes the stream has taken from the socket and not handed out yet.
  virtual bool has_pending() const = 0;
  virtual int fd() const = 0;
  // Hands the socket over (plain streams only), leaving this stream empty.
  virtual int release_fd() = 0;
};

class Connection {
 public:
  Connection(std::string host, std::unique_ptr<ConnectionStream> stream);
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();  // closes the socket; a TLS session ends without a closing alert

  const std::string& host() const { return host_; }  // trimmed; the TLS server name
  bool is_tls() const;
  int socket_fd() const;

 private:
  friend class ConnectionIo;
  std::string host_;
  std::unique_ptr<ConnectionStream> stream_;
  std::unique_ptr<char[]> buffer_;  // 64 KiB shared by line and byte reads
  std::size_t position_ = 0;
  std::size_t fill_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::chrono::milliseconds budget_{0};
  std::chrono::milliseconds read_timeout_{0};     // 0: the ordinary 15 s
  std::chrono::milliseconds applied_timeout_{0};  // what the socket holds now; 0: unknown
  bool deadline_cuts_wait_ = false;               // the socket's wait ends at the exchange's deadline
};

// The budget of an exchange that moves `messages` messages: kExchangeBase plus
// kExchangePerMessage for each, counting at most kExchangeMostShares.
std::chrono::milliseconds exchange_budget(std::size_t messages = 0);
// The budget of an exchange that moves one message of about `bytes` bytes (a size past
// kMaxReadBytes counts as kMaxReadBytes: no more is read).
std::chrono::milliseconds exchange_budget_for_bytes(std::uint64_t bytes);

// From now on, reads and writes on this connection fail with "timeout" ("el servidor
// no terminó de contestar en N s") once `budget` has passed. connect_server arms the
// base budget for the greeting and sign-in; each later command arms its own.
void set_exchange_deadline(Connection& connection, std::chrono::milliseconds budget);

// Resolve, connect (15 s per address), set the 15 s read/write time-outs, TLS at
// once when security is "tls" (any letter case). Failures: "config" (no host),
// "unreachable", "timeout", "tls".
Connection connect_server(const ServerSettings& settings);

// security equals "starttls", ASCII case ignored.
bool is_starttls(const ServerSettings& settings);

// After the server's positive answer to STARTTLS/STLS: TLS over the same socket,
// with a fresh buffer (bytes the server pipelined are discarded, never trusted).
// The old connection is consumed either way; "config" when already TLS.
Connection starttls_upgrade(Connection&& connection);

// One line without its trailing CRs and LFs, invalid UTF-8 as U+FFFD. "protocol"
// when the server closed before any byte ("el servidor cerró la conexión sin
// contestar") or the line passes max_bytes ("el servidor contestó una línea
// enorme"). Callers with a good reason for longer lines pass their own bound.
std::string read_reply_line(Connection& connection, std::size_t max_bytes = kMaxLineBytes);

// The same line as its bytes stand (no UTF-8 repair): for message bodies, whose
// charset is the message's own business.
std::string read_raw_line(Connection& connection, std::size_t max_bytes = kMaxLineBytes);

// read_raw_line's line appended to `out` rather than returned, so a caller gathering many
// lines into one text takes each straight from the read buffer. Answers the line's length;
// on a failure `out` may hold part of the line.
std::size_t append_raw_line(Connection& connection, std::string& out, std::size_t max_bytes = kMaxLineBytes);

// Exactly n bytes (buffered ones first). n above cap fails with "protocol" at once;
// an early end is "unreachable" ("failed to fill whole buffer").
std::string read_exact_bytes(Connection& connection, std::size_t n, std::size_t cap = kMaxReadBytes);

// Everything until the server closes; over TLS a close without closing alert is
// "unreachable". More than cap bytes: "protocol".
std::string read_until_close(Connection& connection, std::size_t cap = kMaxReadBytes);

// Everything until the server closes or max bytes have come, whichever is first;
// the rest is left unread.
std::string read_at_most(Connection& connection, std::size_t max);

// True when the server has sent bytes (or closed) that no read has taken yet; never waits.
bool has_unread_bytes(Connection& connection);

void send_all(Connection& connection, std::string_view bytes);
// text + CR LF in one write; the text is not checked for line breaks.
void write_line(Connection& connection, std::string_view text);

// Releases the connection at once (the destructor does the same).
inline void drop_connection(Connection&& connection) { Connection gone(std::move(connection)); }

// For long waits (IDLE): change the read time-out, then set it back with kIoTimeout.
void set_read_timeout(Connection& connection, std::chrono::milliseconds timeout);

// The TLS client session over an open socket (which it closes on failure):
// roots from SSL_CERT_FILE / SSL_CERT_DIR when either is set, else from the system
// store, read again whenever a file they come from changes; chain and host name
// verified at the handshake (first read or write). Failures: "tls".
std::unique_ptr<ConnectionStream> tls_client(int socket_fd, const std::string& host);

#ifdef PELMORA_TESTING
// Test seam: the 15 s connect/read/write time-outs become this (details still
// say 15 s). Zero restores 15 s.
void set_io_timeout_for_tests(std::chrono::milliseconds timeout);
// Test seam: exchange budgets count this instead of one second per second. Zero
// restores it.
void set_exchange_second_for_tests(std::chrono::milliseconds second);
#endif

}  // namespace pelmora::mail
