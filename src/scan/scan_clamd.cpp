/*
 * Talks to the ClamAV daemon over a loopback TCP socket. clamd_listening only tests that a
 * connection opens, while clamd_scan makes its own connection, streams the data in length-prefixed
 * chunks and passes the reply to read_clamd_reply. Transport failures and unrecognised replies
 * come back as ClamdError, so neither can pass for a clean result.
 */
#include "scan/scan_clamd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "support/utf8.h"

namespace pelmora {

namespace {

constexpr int kProbeMillis = 400;
// Atomic because it can be changed while scans run; clamd_scan reads it once, so one scan keeps
// the same limit throughout.
std::atomic<int> io_seconds{3};

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string errno_text(int err) { return std::strerror(err); }

// Connects to 127.0.0.1:port within `millis`; the error text when it cannot.
std::variant<int, std::string> connect_loopback(uint16_t port, int millis) {
  // The socket starts non-blocking so that poll can bound the connection time. On success the
  // caller owns the descriptor; the error paths close it here.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno_text(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, kClamdHost, &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) {
      int err = errno;
      ::close(fd);
      return errno_text(err);
    }
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, millis);
    if (ready <= 0) {
      ::close(fd);
      return ready == 0 ? errno_text(ETIMEDOUT) : errno_text(errno);
    }
    int err = 0;
    // poll also reports a refused connection as ready, so SO_ERROR tells whether it really opened.
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      ::close(fd);
      return errno_text(err);
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The descriptor is blocking again by now, which lets the send and receive time-outs set by
  // clamd_scan take effect.
  return fd;
}

bool send_bytes(int fd, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    // send may take only part of the data, so the loop drops what went out and continues.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On a blocking socket with a send time-out, EAGAIN means the time ran out, so it is
      // reported as such.
      error = errno == EAGAIN ? errno_text(ETIMEDOUT) : errno_text(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The most significant byte goes first: 65536 becomes 00 01 00 00.
std::string big_endian(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// NUL is tested separately because isspace does not count it, and replies to z commands end with
// one.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool clamd_listening(uint16_t port) {
  auto connected = connect_loopback(port, kProbeMillis);
  if (const int* fd = std::get_if<int>(&connected)) {
    ::close(*fd);
    return true;
  }
  return false;
}

ClamdOutcome read_clamd_reply(std::string_view raw) {
  std::string text = utf8::repair(raw);
  std::string_view reply = trim(text);
  if (reply.size() > 5 && reply.ends_with(" FOUND")) {
    // "stream: Eicar-Signature FOUND" loses its 6-character ending and the part up to the first ":
    // ", leaving "Eicar-Signature". A further ": " would cut off whatever follows the name.
    std::string_view before = reply.substr(0, reply.size() - 6);
    std::size_t colon = before.find(": ");
    std::string_view name = colon == std::string_view::npos ? before : before.substr(colon + 2);
    std::size_t next = name.find(": ");
    if (next != std::string_view::npos) name = name.substr(0, next);
    return ClamdThreat{std::string(trim(name))};
  }
  if (reply.ends_with(" OK")) return ClamdClean{};
  if (reply.ends_with("ERROR") || reply.ends_with("UNKNOWN COMMAND")) return ClamdError{std::string(reply)};
  return ClamdError{"respuesta inesperada de clamd: " + std::string(reply)};
}

ClamdOutcome clamd_scan(std::string_view bytes, uint16_t port) {
  const int seconds = io_seconds.load();
  auto connected = connect_loopback(port, seconds * 1000);
  if (const std::string* error = std::get_if<std::string>(&connected)) return ClamdError{*error};
  // From here the descriptor is closed on every return.
  Socket socket(std::get<int>(connected));
  timeval timeout{seconds, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  std::string error;
  // The length is explicit because the command's closing NUL would otherwise be dropped: 9 letters
  // plus the NUL make 10.
  if (!send_bytes(socket.fd(), std::string_view("zINSTREAM\0", 10), error)) return ClamdError{error};
  // 150,000 bytes go out as chunks of 65,536, 65,536 and 18,928, each after its own 4-byte length.
  for (std::size_t at = 0; at < bytes.size(); at += kClamdChunkBytes) {
    std::string_view chunk = bytes.substr(at, kClamdChunkBytes);
    if (!send_bytes(socket.fd(), big_endian(static_cast<uint32_t>(chunk.size())), error) ||
        !send_bytes(socket.fd(), chunk, error))
      return ClamdError{error};
  }
  // A zero length marks the end of the stream; without it the daemon would keep waiting for data.
  if (!send_bytes(socket.fd(), std::string(4, '\0'), error)) return ClamdError{error};

  std::string reply;
  char buffer[512];
  while (reply.find('\n') == std::string::npos) {
    ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ClamdError{errno == EAGAIN ? errno_text(ETIMEDOUT) : errno_text(errno)};
    }
    // The daemon closing its side also ends the reply, which matters when no newline comes.
    if (n == 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  if (reply.empty()) return ClamdError{"clamd cerró sin contestar"};
  return read_clamd_reply(reply);
}

#ifdef PELMORA_TESTING
// Applies to scans started afterwards; one already running keeps its value.
void set_clamd_timeout_for_tests(int seconds) { io_seconds = seconds; }
#endif

}  // namespace pelmora
