#pragma once
// Scripted servers on 127.0.0.1 for tests that need a peer no real server plays:
// silent, refusing, drip-feeding, TLS with any certificate, STARTTLS, HTTP
// endpoints. Each accepted connection runs the script on its own thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

namespace pelmora::testing {

// A certificate chain file and its key, both PEM.
struct TlsIdentity {
  std::string certificate_file;
  std::string key_file;
};

// One accepted connection, seen from the server.
class ServerPeer {
 public:
  explicit ServerPeer(int fd);
  ~ServerPeer();
  ServerPeer(const ServerPeer&) = delete;
  ServerPeer& operator=(const ServerPeer&) = delete;

  // A line without its CR LF; nullopt when the client closed first.
  std::optional<std::string> read_line();
  // Exactly n bytes, or fewer when the client closed.
  std::string read_bytes(std::size_t n);
  void send(std::string_view bytes);
  // Server side of a TLS handshake; false when the client gave up (e.g. refused our certificate).
  bool start_tls(const TlsIdentity& identity);
  // Waits until the client closes (or the server stops).
  void wait_for_close();
  // TLS only: sends the closing alert.
  void close_notify();
  // Every byte received so far, in order, as the client sent it (after TLS).
  const std::string& received() const { return received_; }
  int fd() const { return fd_; }

 private:
  std::size_t raw_read(char* data, std::size_t size);
  int fd_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string pending_;  // read ahead of the current line
  std::string received_;
};

class LoopbackServer {
 public:
  using Script = std::function<void(ServerPeer&)>;
  // Listens on 127.0.0.1 at a free port; with `tls`, every connection starts with
  // a TLS handshake before the script runs.
  explicit LoopbackServer(Script script, std::optional<TlsIdentity> tls = std::nullopt);
  ~LoopbackServer();  // stops accepting, unblocks the scripts, waits for them
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  // What the last connection received (see ServerPeer::received), once one
  // connection has ended and every accepted one with it (waits up to 5 s).
  std::string last_received() const;

 private:
  void accept_loop();
  Script script_;
  std::optional<TlsIdentity> tls_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_changed_;
  int finished_ = 0;
  std::vector<std::thread> sessions_;
  std::vector<int> open_fds_;
  std::string last_received_;
};

// A loopback port on which nothing listens (bound, then released).
uint16_t unused_port();

// A listening socket that never accepts and whose backlog is already full, so a
// further connect stays pending until the client gives up.
class SaturatedListener {
 public:
  SaturatedListener();
  ~SaturatedListener();
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  uint16_t port_ = 0;
};

// An HTTP/1.1 request as a server script reads it.
struct HttpRequest {
  std::string request_line;
  std::vector<std::string> header_lines;
  std::string body;  // by Content-Length
};
std::optional<HttpRequest> read_http_request(ServerPeer& peer);

}  // namespace pelmora::testing
