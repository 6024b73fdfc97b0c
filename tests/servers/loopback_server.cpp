/*
 * Runs a test's script against real loopback connections. One thread accepts, and each connection
 * gets its own thread, which does the TLS handshake if asked, runs the script on a ServerPeer,
 * stores what was received and closes the socket. Reads, plain or TLS, pass through raw_read and
 * are kept twice: in a buffer the script consumes and in a full record. One mutex guards the open
 * sockets, the finished count and the last record, which the session threads share with the
 * destructor and last_received.
 */
#include "servers/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace pelmora::testing {

namespace {

// The server side may write to a client that already left; that must not kill
// the test program (the client side under test proves its own SIGPIPE safety).
void block_sigpipe_on_this_thread() {
  // Plain sends pass MSG_NOSIGNAL, but OpenSSL does its own socket writes, so TLS sessions need
  // the mask. It covers the calling thread only and leaves the client's threads as they were.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int listen_on_loopback(int backlog, uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// The result of connect is ignored because a nonblocking one normally reports "in progress" while
// the kernel carries on with the handshake.
int connect_loopback(uint16_t port, bool nonblocking) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

}  // namespace

// ----- ServerPeer -----

ServerPeer::ServerPeer(int fd) : fd_(fd) {}

// Frees the TLS state only; the descriptor belongs to the session thread, which closes it after
// this.
ServerPeer::~ServerPeer() {
  if (ssl_) SSL_free(ssl_);
  if (context_) SSL_CTX_free(context_);
}

// Answers 0 for an orderly close and for an error alike, so callers need just one end-of-input
// test.
std::size_t ServerPeer::raw_read(char* data, std::size_t size) {
  if (ssl_) {
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, data, size, &got) != 1) return 0;
    return got;
  }
  for (;;) {
    ssize_t got = ::recv(fd_, data, size, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

std::optional<std::string> ServerPeer::read_line() {
  for (;;) {
    // One read may bring several lines or part of one. With "A\r\nB" pending, this call returns
    // "A" and leaves "B" for the next read.
    std::size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char chunk[4096];
    std::size_t got = raw_read(chunk, sizeof chunk);
    if (got == 0) return std::nullopt;
    received_.append(chunk, got);
    pending_.append(chunk, got);
  }
}

std::string ServerPeer::read_bytes(std::size_t n) {
  while (pending_.size() < n) {
    char chunk[4096];
    // Asks only for what is missing: with n = 10 and 4 bytes pending it requests 6, so nothing
    // beyond n is taken off the connection.
    std::size_t got = raw_read(chunk, std::min(sizeof chunk, n - pending_.size()));
    if (got == 0) break;
    received_.append(chunk, got);
    pending_.append(chunk, got);
  }
  std::string out = pending_.substr(0, std::min(n, pending_.size()));
  pending_.erase(0, out.size());
  return out;
}

void ServerPeer::send(std::string_view bytes) {
  if (ssl_) {
    std::size_t written = 0;
    SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written);
    return;
  }
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

bool ServerPeer::start_tls(const TlsIdentity& identity) {
  context_ = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(context_, identity.certificate_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, identity.key_file.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("test server cannot load its certificate");
  ssl_ = SSL_new(context_);
  SSL_set_fd(ssl_, fd_);
  pending_.clear();  // what a client pipelined before the handshake is not ours to read
  if (SSL_accept(ssl_) != 1) {
    ERR_clear_error();
    // With ssl_ null again, reads and sends fall back to the plain socket; the context stays for
    // the destructor to free.
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
  }
  return true;
}

void ServerPeer::wait_for_close() {
  char chunk[4096];
  for (std::size_t got; (got = raw_read(chunk, sizeof chunk)) > 0;) received_.append(chunk, got);
}

void ServerPeer::close_notify() {
  if (ssl_) SSL_shutdown(ssl_);
}

// ----- LoopbackServer -----

LoopbackServer::LoopbackServer(Script script, std::optional<TlsIdentity> tls)
    : script_(std::move(script)), tls_(std::move(tls)) {
  // The socket already listens before the thread starts, so a client may connect as soon as the
  // constructor returns.
  listener_ = listen_on_loopback(16, port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // Set before the shutdown, so that a connection accepted in between is closed instead of getting
  // a session. The acceptor is joined first because it alone adds to sessions_.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    // Wakes scripts blocked in a read or send. The lock is released before the joins, since each
    // session needs it to finish.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : sessions_) t.join();
  ::close(listener_);
}

void LoopbackServer::accept_loop() {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // the listener was shut down
    }
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Counted before the session starts, so finished_ can never overtake accepted_.
    ++accepted_;
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    sessions_.emplace_back([this, fd] {
      block_sigpipe_on_this_thread();
      {
        ServerPeer peer(fd);
        try {
          if (!tls_ || peer.start_tls(*tls_)) script_(peer);
        } catch (const std::exception&) {
          // a failing script shows up as the client's failure
        }
        std::lock_guard inner(mutex_);
        last_received_ = peer.received();
        // Leaves the list before the close below; otherwise the destructor could shut down an
        // unrelated socket that had been given the same number.
        open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
      }
      ::close(fd);
      {
        std::lock_guard inner(mutex_);
        ++finished_;
      }
      finished_changed_.notify_all();
    });
  }
}

std::string LoopbackServer::last_received() const {
  std::unique_lock lock(mutex_);
  // Without the test for finished_ > 0, a call made before any connection would return at once, as
  // 0 >= 0 holds. On timeout it returns whatever is stored by then.
  finished_changed_.wait_for(lock, std::chrono::seconds(5),
                             [this] { return finished_ > 0 && finished_ >= accepted_.load(); });
  return last_received_;
}

uint16_t unused_port() {
  uint16_t port = 0;
  int fd = listen_on_loopback(1, port);
  ::close(fd);
  return port;
}

SaturatedListener::SaturatedListener() {
  listener_ = listen_on_loopback(0, port_);
  // Fill the accept queue (a backlog of 0 still admits one), then one more
  // pending handshake for good measure.
  for (int i = 0; i < 2; ++i) fillers_.push_back(connect_loopback(port_, true));
  ::usleep(50'000);
}

SaturatedListener::~SaturatedListener() {
  for (int fd : fillers_) ::close(fd);
  ::close(listener_);
}

std::optional<HttpRequest> read_http_request(ServerPeer& peer) {
  HttpRequest request;
  auto first = peer.read_line();
  if (!first) return std::nullopt;
  request.request_line = *first;
  std::size_t length = 0;
  for (;;) {
    auto line = peer.read_line();
    if (!line) return std::nullopt;
    if (line->empty()) break;
    request.header_lines.push_back(*line);
    std::string lower = *line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The lowered copy serves only for matching; header_lines keeps the client's spelling.
    // "Content-Length: 12" leaves " 12" after its 15-character name, and stoul skips the space.
    // Without this header the length stays 0 and the body is empty.
    if (lower.rfind("content-length:", 0) == 0) length = std::stoul(lower.substr(15));
  }
  request.body = peer.read_bytes(length);
  return request;
}

}  // namespace pelmora::testing
