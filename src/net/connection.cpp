#include "net/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

// Large enough that a stream of big answers costs few reads (each read is a system call
// and, over TLS, a pass through the library); untouched room costs no memory.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kChunk = 256 * 1024;
// TLS reads ahead into a buffer this large, so one receive takes many records at once
// instead of a header and a record per call.
constexpr std::size_t kTlsReadAhead = 256 * 1024;
// A read that knows more is owed waits for this much to have come (see wait_for_coming),
// when at least kWakeAtLeast is owed. 512 KiB took less CPU on both sides than 128 KiB.
constexpr std::size_t kWakeBytes = 512 * 1024;
constexpr std::size_t kWakeAtLeast = 16 * 1024;

std::atomic<long long> g_io_timeout_ms{std::chrono::milliseconds(kIoTimeout).count()};

std::chrono::milliseconds io_timeout() { return std::chrono::milliseconds(g_io_timeout_ms.load()); }

std::atomic<long long> g_exchange_second_ms{1000};

MailError too_large() {
  return mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
}

void set_socket_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  (void)setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);  // a failure leaves the default
}

// Plain send loop; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void send_everything(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      throw io_failure(errno);
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

// ----- TLS plumbing -----

// A socket BIO of our own: send() with MSG_NOSIGNAL, and the errno of a failed
// call kept so a time-out can be told from a reset.
struct SocketBio {
  int fd = -1;
  int last_errno = 0;
  bool dont_wait = false;  // a read finds nothing yet instead of waiting for it
};

int socket_bio_write(BIO* bio, const char* data, int size) {
  auto* state = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  for (;;) {
    ssize_t sent = ::send(state->fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno == EINTR) continue;
    state->last_errno = errno;
    return -1;
  }
}

int socket_bio_read(BIO* bio, char* data, int size) {
  auto* state = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  for (;;) {
    ssize_t got = ::recv(state->fd, data, static_cast<std::size_t>(size), state->dont_wait ? MSG_DONTWAIT : 0);
    if (got >= 0) return static_cast<int>(got);
    if (errno == EINTR) continue;
    if (state->dont_wait && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    state->last_errno = errno;
    return -1;
  }
}

long socket_bio_ctrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int socket_bio_create(BIO* bio) {
  BIO_set_data(bio, nullptr);
  BIO_set_init(bio, 0);
  return 1;
}

int socket_bio_destroy(BIO* bio) {
  delete static_cast<SocketBio*>(BIO_get_data(bio));  // the socket itself belongs to the stream
  BIO_set_data(bio, nullptr);
  return 1;
}

BIO_METHOD* socket_bio_method() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pelmora socket");
    BIO_meth_set_write(m, socket_bio_write);
    BIO_meth_set_read(m, socket_bio_read);
    BIO_meth_set_ctrl(m, socket_bio_ctrl);
    BIO_meth_set_create(m, socket_bio_create);
    BIO_meth_set_destroy(m, socket_bio_destroy);
    return m;
  }();
  return method;
}

// The library's text for the newest queued error, with the verification reason
// when a certificate was refused.
std::string tls_library_text(SSL* ssl) {
  unsigned long code = 0, newest = 0;
  while ((code = ERR_get_error()) != 0) newest = code;
  std::string text;
  if (newest != 0) {
    const char* reason = ERR_reason_error_string(newest);
    text = reason ? reason : "error de TLS " + std::to_string(ERR_GET_REASON(newest));
  } else {
    text = "error de TLS";
  }
  if (ssl) {
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) text += ": " + std::string(X509_verify_cert_error_string(verify));
  }
  return text;
}

bool is_ip_literal(const std::string& host) {
  unsigned char addr[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
}

bool is_dns_name(const std::string& host) {
  std::string name = host;
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  bool all_numeric_last = true;
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string::npos) end = name.size();
    std::string_view label(name.data() + start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    all_numeric_last = true;
    for (char c : label) {
      bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!alnum && c != '-' && c != '_') return false;
      if (!(c >= '0' && c <= '9')) all_numeric_last = false;
    }
    start = end + 1;
  }
  return !all_numeric_last;  // "1.2.3.999" is neither a name nor an address
}

// Every parsable certificate of a PEM text; broken blocks are skipped.
std::vector<X509*> certificates_in(const std::string& pem) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  std::vector<X509*> found;
  std::size_t at = 0;
  while ((at = pem.find(kBegin, at)) != std::string::npos) {
    std::size_t end = pem.find(kEnd, at);
    if (end == std::string::npos) break;
    end += kEnd.size();
    BIO* mem = BIO_new_mem_buf(pem.data() + at, static_cast<int>(end - at));
    if (mem) {
      if (X509* cert = PEM_read_bio_X509(mem, nullptr, nullptr, nullptr)) found.push_back(cert);
      BIO_free(mem);
    }
    at = end;
  }
  return found;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<X509*> certificates_of_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  return certificates_in(read_file(path));
}

std::vector<X509*> certificates_of_folder(const std::filesystem::path& folder) {
  std::vector<X509*> all;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    auto more = certificates_of_file(it->path());
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

// Roots the system offers for server authentication: no extended key usage, or
// one that includes serverAuth, and valid now.
bool serves_server_authentication(X509* cert) {
  if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0) return false;
  if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0) return false;
  if (X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) return (X509_get_extended_key_usage(cert) & XKU_SSL_SERVER) != 0;
  return true;
}

// Roots as the files hold them now: SSL_CERT_FILE / SSL_CERT_DIR replace the system
// store when either is set. Returns the number added.
int load_roots(X509_STORE* store) {
  std::vector<X509*> candidates;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  bool from_environment = file || dir;
  if (from_environment) {
    if (file) candidates = certificates_of_file(file);
    if (dir) {
      std::stringstream folders(dir);
      std::string folder;
      while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        auto more = certificates_of_folder(folder);
        candidates.insert(candidates.end(), more.begin(), more.end());
      }
    }
  } else {
    candidates = certificates_of_file(X509_get_default_cert_file());
    if (candidates.empty()) candidates = certificates_of_folder(X509_get_default_cert_dir());
  }
  int added = 0;
  for (X509* cert : candidates) {
    if ((from_environment || serves_server_authentication(cert)) && X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();  // loading errors are not the session's
  return added;
}

// A file's path and a hash of what it holds: reading and hashing a root bundle costs a
// fraction of a millisecond, parsing it tens (and file times are too coarse to trust).
void describe_file(std::string& out, const std::string& path) {
  std::error_code ec;
  out += path;
  if (!std::filesystem::is_regular_file(path, ec)) {
    out += " -\n";
    return;
  }
  std::string text;
  if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
  }
  out += ' ' + std::to_string(text.size()) + ' ' + std::to_string(std::hash<std::string_view>{}(text)) + '\n';
}

// A folder holds a root per file, often hundreds: each is told by its name, inode, size and
// times, without reading it (a root swapped in place within one clock tick at the same
// size would go unseen until the store's age runs out).
void describe_folder(std::string& out, const std::string& folder) {
  out += folder + '\n';
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    out += it->path().filename().string();
    if (::stat(it->path().c_str(), &st) == 0)
      for (long long n : {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
                          static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
                          static_cast<long long>(st.st_ctim.tv_sec), static_cast<long long>(st.st_ctim.tv_nsec)})
        out += ' ' + std::to_string(n);
    out += '\n';
  }
}

// Everything load_roots would read, described as it stands now.
std::string roots_fingerprint() {
  std::string out;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  out += file ? "file " + std::string(file) + "\n" : "no file\n";
  out += dir ? "dir " + std::string(dir) + "\n" : "no dir\n";
  if (file || dir) {
    if (file) describe_file(out, file);
    if (dir) {
      std::stringstream folders(dir);
      std::string folder;
      while (std::getline(folders, folder, ':'))
        if (!folder.empty()) describe_folder(out, folder);
    }
    return out;
  }
  std::string system_file = X509_get_default_cert_file();
  describe_file(out, system_file);
  std::error_code ec;
  if (std::filesystem::file_size(system_file, ec) == 0 || ec) describe_folder(out, X509_get_default_cert_dir());
  return out;
}

// Reading the system's roots costs tens of milliseconds, and a POP3 fetch alone opens a
// connection per batch: the store read last is shared while every file it came from is
// unchanged (and for at most ten minutes, so a root that comes of age is not missed).
// Each caller gets its own reference; null when no root could be read.
X509_STORE* shared_roots() {
  static std::mutex mutex;
  static X509_STORE* cached = nullptr;
  static std::string cached_fingerprint;
  static std::chrono::steady_clock::time_point loaded_at;
  constexpr auto kMaxAge = std::chrono::minutes(10);

  std::string fingerprint = roots_fingerprint();
  std::lock_guard lock(mutex);
  auto now = std::chrono::steady_clock::now();
  if (cached && fingerprint == cached_fingerprint && now - loaded_at < kMaxAge) {
    X509_STORE_up_ref(cached);
    return cached;
  }
  X509_STORE* store = X509_STORE_new();
  if (!store) return nullptr;
  if (load_roots(store) == 0) {
    X509_STORE_free(store);
    return nullptr;
  }
  if (cached) X509_STORE_free(cached);
  cached = store;
  cached_fingerprint = std::move(fingerprint);
  loaded_at = now;
  X509_STORE_up_ref(store);
  return store;
}

}  // namespace

// ----- streams -----

namespace {

// Before a blocking read that knows `coming` more bytes are owed (the rest of a count),
// waits until that many, at most kWakeBytes and a quarter of the receive buffer, are in
// the socket, or the socket's read time-out passes. Waking for every segment of a large
// body costs a switch of task each time, on both sides of a loopback. The mark serves the
// wait only and is set back to one byte for the read itself: a read that has taken part of
// its mark sleeps on until the rest of the mark comes on top, which the peer may never send.
// The mark stays under the buffer because the kernel narrows the receive window to a mark
// the buffer cannot hold twice, and the sender would then wait for every wake.
void wait_for_coming(int fd, std::size_t coming) {
  if (coming < kWakeAtLeast) return;
  int buffer = 0;
  socklen_t length = sizeof buffer;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &length) != 0 || buffer <= 0) return;
  const int mark = static_cast<int>(std::min({coming, kWakeBytes, static_cast<std::size_t>(buffer) / 4}));
  timeval patience{};
  length = sizeof patience;
  if (mark < 2 || getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, &length) != 0) return;
  const long long ms = static_cast<long long>(patience.tv_sec) * 1000 + patience.tv_usec / 1000;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark) != 0) return;
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, ms > 0 ? static_cast<int>(std::min<long long>(ms, 1 << 30)) : -1) < 0 && errno == EINTR) {
  }
  const int one = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);  // a failure: the wait's mark stays
}

class PlainStream final : public ConnectionStream {
 public:
  explicit PlainStream(int fd) : fd_(fd) {}
  ~PlainStream() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t read(char* data, std::size_t size, std::size_t coming) override {
    wait_for_coming(fd_, coming);
    for (;;) {
      ssize_t got = ::recv(fd_, data, size, 0);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      throw io_failure(errno);
    }
  }
  void write_all(std::string_view bytes) override { send_everything(fd_, bytes.data(), bytes.size()); }
  bool is_tls() const override { return false; }
  bool has_pending() const override { return false; }
  int fd() const override { return fd_; }
  int release_fd() override { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class TlsStream final : public ConnectionStream {
 public:
  TlsStream(int fd, SSL_CTX* context, SSL* ssl, SocketBio* bio_state)
      : fd_(fd), context_(context), ssl_(ssl), bio_state_(bio_state) {}
  ~TlsStream() override {
    SSL_free(ssl_);  // no close_notify: the session is simply dropped
    SSL_CTX_free(context_);
    ::close(fd_);
  }
  std::size_t read(char* data, std::size_t size, std::size_t coming) override {
    // Records already taken from the socket may be all that is owed: wait for more only
    // when the library holds none, as the rest then has to cross the socket (and its
    // records are larger than the text they carry).
    if (SSL_has_pending(ssl_) != 1) wait_for_coming(fd_, coming);
    std::size_t got = 0;
    bio_state_->last_errno = 0;
    ERR_clear_error();
    if (SSL_read_ex(ssl_, data, size, &got) != 1) {
      int error = SSL_get_error(ssl_, 0);
      if (error == SSL_ERROR_ZERO_RETURN) return 0;  // the peer's closing alert
      fail(error);
    }
    // A server's records may be small (Dovecot's are 4 KiB), and each read hands out one:
    // take those already here, read ahead or waiting in the socket, in the same call, never
    // waiting for more. Whatever stops this loop (nothing more yet, a partial record, a
    // closing alert, a failure) is met again by the next read.
    bio_state_->dont_wait = true;
    while (got < size) {
      std::size_t more = 0;
      ERR_clear_error();
      if (SSL_read_ex(ssl_, data + got, size - got, &more) != 1) break;
      got += more;
    }
    bio_state_->dont_wait = false;
    bio_state_->last_errno = 0;
    ERR_clear_error();
    return got;
  }
  void write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      std::size_t written = 0;
      bio_state_->last_errno = 0;
      ERR_clear_error();
      if (SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) != 1) fail(SSL_get_error(ssl_, 0));
      bytes.remove_prefix(written);
    }
  }
  bool is_tls() const override { return true; }
  // Records read ahead from the socket but not yet handed out are invisible to poll().
  bool has_pending() const override { return SSL_has_pending(ssl_) == 1; }
  int fd() const override { return fd_; }
  int release_fd() override { return -1; }

 private:
  [[noreturn]] void fail(int error) {
    if (bio_state_->last_errno != 0) throw io_failure(bio_state_->last_errno);
    if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) throw io_failure("unexpected eof while reading");
    throw io_failure(tls_library_text(ssl_));
  }
  int fd_;
  SSL_CTX* context_;
  SSL* ssl_;
  SocketBio* bio_state_;  // owned by the BIO, which SSL owns
};

}  // namespace

std::unique_ptr<ConnectionStream> tls_client(int fd, const std::string& host) {
  auto fail = [fd](std::string detail) -> MailError {
    ::close(fd);
    return mail_error(MailErrorCode::tls, std::move(detail));
  };
  bool ip = is_ip_literal(host);
  if (!ip && !is_dns_name(host)) throw fail("el nombre del servidor no sirve para TLS: " + host);

  ERR_clear_error();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) throw fail("no se pudo iniciar TLS: " + tls_library_text(nullptr));
  X509_STORE* store = shared_roots();
  if (!store) {
    SSL_CTX_free(context);
    throw fail("el sistema no tiene certificados de confianza cargados");
  }
  SSL_CTX_set_cert_store(context, store);  // the context owns this reference now
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_read_buffer_len(context, kTlsReadAhead);
  SSL_CTX_set_read_ahead(context, 1);

  SSL* ssl = SSL_new(context);
  BIO* bio = ssl ? BIO_new(socket_bio_method()) : nullptr;
  bool ready = ssl && bio;
  if (ready) {
    auto* state = new SocketBio{fd, 0};
    BIO_set_data(bio, state);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl, bio, bio);
    bio = nullptr;
    if (ip) {
      ready = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    } else {
      ready = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
    }
    if (ready) {
      SSL_set_connect_state(ssl);  // the handshake runs on the first read or write
      return std::make_unique<TlsStream>(fd, context, ssl, state);
    }
  }
  std::string text = tls_library_text(nullptr);
  BIO_free(bio);
  SSL_free(ssl);
  SSL_CTX_free(context);
  throw fail("no se pudo iniciar TLS: " + text);
}

// ----- Connection -----

Connection::Connection(std::string host, std::unique_ptr<ConnectionStream> stream)
    : host_(std::move(host)), stream_(std::move(stream)), buffer_(new char[kBufferSize]) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

bool Connection::is_tls() const { return stream_ && stream_->is_tls(); }
int Connection::socket_fd() const { return stream_ ? stream_->fd() : -1; }

// Reads through the connection's one buffer.
class ConnectionIo {
 public:
  static ConnectionStream& stream(Connection& c) {
    if (!c.stream_) throw io_failure("la conexión ya estaba cerrada");
    return *c.stream_;
  }

  // Before every read and write: fails once the exchange's deadline has passed, and
  // shortens the socket's time-outs to what is left of it.
  static void guard(Connection& c) {
    using clock = std::chrono::steady_clock;
    std::chrono::milliseconds wanted = c.read_timeout_.count() > 0 ? c.read_timeout_ : io_timeout();
    c.deadline_cuts_wait_ = false;
    if (c.deadline_ != clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline_ - clock::now());
      if (left.count() <= 0) throw past_deadline(c);
      if (left < wanted) {
        wanted = std::max(left, std::chrono::milliseconds(1));  // 0 would mean no time-out
        c.deadline_cuts_wait_ = true;
      }
    }
    if (wanted != c.applied_timeout_ && c.stream_) {
      set_socket_timeout(c.stream_->fd(), SO_RCVTIMEO, wanted);
      set_socket_timeout(c.stream_->fd(), SO_SNDTIMEO, std::min(wanted, io_timeout()));
      c.applied_timeout_ = wanted;
    }
  }

  static MailError past_deadline(const Connection& c) {
    long long unit = g_exchange_second_ms.load();  // the test seam's second, so details read as in use
    long long seconds = (c.budget_.count() + unit - 1) / unit;
    return mail_error(MailErrorCode::timeout,
                      "el servidor no terminó de contestar en " + std::to_string(seconds) + " s");
  }

  // A time-out of a wait the deadline cut short is the exchange's, even when the socket's timer,
  // which counts in whole ticks, gave up a little before the deadline itself.
  static bool deadline_passed(const Connection& c) {
    return c.deadline_cuts_wait_ || std::chrono::steady_clock::now() >= c.deadline_;
  }

  // One read from the stream under the guard; a time-out after the deadline says so.
  static std::size_t read(Connection& c, char* data, std::size_t size, std::size_t coming = 0) {
    guard(c);
    try {
      return stream(c).read(data, size, coming);
    } catch (const MailError& e) {
      if (e.code == MailErrorCode::timeout && deadline_passed(c)) throw past_deadline(c);
      throw;
    }
  }

  static void write(Connection& c, std::string_view bytes) {
    guard(c);
    try {
      stream(c).write_all(bytes);
    } catch (const MailError& e) {
      if (e.code == MailErrorCode::timeout && deadline_passed(c)) throw past_deadline(c);
      throw;
    }
  }

  static void arm(Connection& c, std::chrono::milliseconds budget) {
    using clock = std::chrono::steady_clock;
    c.budget_ = budget;
    // Saturates: a budget past the clock's range is no deadline at all, not a wrapped one.
    const auto now = clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(clock::time_point::max() - now);
    c.deadline_ = budget >= room ? clock::time_point::max() : now + budget;
  }

  static void set_read_timeout(Connection& c, std::chrono::milliseconds timeout) {
    c.read_timeout_ = timeout == kIoTimeout ? std::chrono::milliseconds(0) : timeout;
    c.applied_timeout_ = std::chrono::milliseconds(0);  // the next guard sets it
  }

  static bool refill(Connection& c) {
    if (c.position_ < c.fill_) return true;
    c.position_ = 0;
    c.fill_ = read(c, c.buffer_.get(), kBufferSize);
    return c.fill_ > 0;
  }

  static std::string line(Connection& c, std::size_t max_bytes) { return utf8::repair(raw_line(c, max_bytes)); }

  static std::string raw_line(Connection& c, std::size_t max_bytes) {
    std::string raw;
    append_raw_line(c, raw, max_bytes);
    return raw;
  }

  static std::size_t append_raw_line(Connection& c, std::string& out, std::size_t max_bytes) {
    const std::size_t start = out.size();
    for (;;) {
      if (!refill(c)) {
        if (out.size() == start)
          throw mail_error(MailErrorCode::protocol, "el servidor cerró la conexión sin contestar");
        break;  // a last line without LF
      }
      const char* begin = c.buffer_.get() + c.position_;
      std::size_t available = c.fill_ - c.position_;
      const void* lf = std::memchr(begin, '\n', available);
      std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1 : available;
      if (out.size() - start + take > max_bytes)
        throw mail_error(MailErrorCode::protocol, "el servidor contestó una línea enorme");
      out.append(begin, take);
      c.position_ += take;
      if (lf) break;
    }
    while (out.size() > start && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out.size() - start;
  }

  static std::string exact(Connection& c, std::size_t n, std::size_t cap) {
    if (n > cap) throw too_large();
    std::string out;
    std::size_t buffered = std::min(n, c.fill_ - c.position_);
    out.append(c.buffer_.get() + c.position_, buffered);
    c.position_ += buffered;
    // Bytes come straight into `out`, which grows by kChunk of room at a time (grows with what
    // arrives, never to n up front); `have` of it is filled. Room is zeroed once, not at every
    // read: reads bring a few records each, far less than a chunk.
    std::size_t have = out.size();
    while (have < n) {
      if (have == out.size()) {
        // Room for all n once a quarter of it has come: growing by doubling would copy a large
        // body again and hold it twice meanwhile. A server that announces more than it sends
        // gets at most four times what it sent, and only as untouched address space.
        if (out.capacity() < n && have >= n / 4) out.reserve(n);
        out.resize(have + std::min(n - have, kChunk));
      }
      std::size_t got = read(c, out.data() + have, out.size() - have, n - have);
      if (got == 0) throw io_failure("failed to fill whole buffer");
      have += got;
    }
    return out;
  }

  static std::string until_close(Connection& c, std::size_t cap) {
    std::string out(c.buffer_.get() + c.position_, c.fill_ - c.position_);
    c.position_ = c.fill_;
    if (out.size() > cap) throw too_large();
    for (;;) {
      std::size_t old = out.size();
      out.resize(old + kChunk);
      std::size_t got = read(c, out.data() + old, kChunk);
      out.resize(old + got);
      if (got == 0) return out;
      if (out.size() > cap) throw too_large();
    }
  }

  static std::string at_most(Connection& c, std::size_t max) {
    std::size_t buffered = std::min(max, c.fill_ - c.position_);
    std::string out(c.buffer_.get() + c.position_, buffered);
    c.position_ += buffered;
    while (out.size() < max) {
      std::size_t old = out.size();
      std::size_t want = std::min(max - old, kChunk);
      out.resize(old + want);
      std::size_t got = read(c, out.data() + old, want);
      out.resize(old + got);
      if (got == 0) break;
    }
    return out;
  }

  static bool has_unread(Connection& c) {
    if (c.position_ < c.fill_) return true;
    if (c.stream_ && c.stream_->has_pending()) return true;
    int fd = c.socket_fd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  static Connection upgrade(Connection old) {
    if (old.is_tls()) throw mail_error(MailErrorCode::config, "la conexión ya estaba cifrada");
    std::string host = old.host_;
    int fd = stream(old).release_fd();
    // `old` and whatever it had read ahead are dropped here; its deadline goes on.
    Connection upgraded(host, tls_client(fd, host));
    upgraded.deadline_ = old.deadline_;
    upgraded.budget_ = old.budget_;
    upgraded.read_timeout_ = old.read_timeout_;
    return upgraded;
  }
};

Connection connect_server(const ServerSettings& settings) {
  std::string host = trim_ascii(settings.host);
  if (host.empty()) throw mail_error(MailErrorCode::config, "falta el servidor");
  std::string where = host + ":" + std::to_string(settings.port);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(settings.port).c_str(), &hints, &found);
  if (rc != 0) {
    std::string text = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
    throw mail_error(MailErrorCode::unreachable, where + " · " + text);
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  if (!found) throw mail_error(MailErrorCode::unreachable, host + " no resolvió a ninguna dirección");

  int connected = -1;
  int last_error = 0;
  for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        auto deadline = std::chrono::steady_clock::now() + io_timeout();
        for (;;) {
          auto left =
              std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
          pollfd p{fd, POLLOUT, 0};
          int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
          if (ready < 0 && errno == EINTR) continue;
          if (ready < 0) {
            error = errno;
          } else if (ready == 0) {
            error = ETIMEDOUT;
          } else {
            socklen_t len = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
          }
          break;
        }
      }
    }
    if (error != 0) {
      last_error = error;
      ::close(fd);
      continue;
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    connected = fd;
  }
  if (connected < 0) {
    std::string text = std::strerror(last_error);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool timed_out = lower.find("timed out") != std::string::npos;
    throw mail_error(timed_out ? MailErrorCode::timeout : MailErrorCode::unreachable,
                     where + " · " + clip_detail(text, 160));
  }

  set_socket_timeout(connected, SO_RCVTIMEO, io_timeout());
  set_socket_timeout(connected, SO_SNDTIMEO, io_timeout());
  int one = 1;
  (void)setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // one write per line goes out at once

  Connection connection = iequals_ascii(settings.security, "tls")
                              ? Connection(host, tls_client(connected, host))
                              : Connection(host, std::make_unique<PlainStream>(connected));
  set_exchange_deadline(connection, exchange_budget());
  return connection;
}

std::chrono::milliseconds exchange_budget(std::size_t messages) {
  // Saturates, so no count overflows the arithmetic.
  const auto counted = static_cast<long long>(std::min(messages, kExchangeMostShares));
  const long long seconds = kExchangeBase.count() + kExchangePerMessage.count() * counted;
  return std::chrono::milliseconds(seconds * g_exchange_second_ms.load());
}

std::chrono::milliseconds exchange_budget_for_bytes(std::uint64_t bytes) {
  // A size the server claims counts no further than the largest message read.
  const std::uint64_t read = std::min<std::uint64_t>(bytes, kMaxReadBytes);
  return exchange_budget(1 + static_cast<std::size_t>(read / kExchangeBytesPerShare));
}

void set_exchange_deadline(Connection& connection, std::chrono::milliseconds budget) {
  ConnectionIo::arm(connection, budget);
}

bool is_starttls(const ServerSettings& settings) { return iequals_ascii(settings.security, "starttls"); }

Connection starttls_upgrade(Connection&& connection) { return ConnectionIo::upgrade(std::move(connection)); }

std::string read_reply_line(Connection& connection, std::size_t max_bytes) {
  return ConnectionIo::line(connection, max_bytes);
}

std::string read_raw_line(Connection& connection, std::size_t max_bytes) {
  return ConnectionIo::raw_line(connection, max_bytes);
}

std::size_t append_raw_line(Connection& connection, std::string& out, std::size_t max_bytes) {
  return ConnectionIo::append_raw_line(connection, out, max_bytes);
}

std::string read_exact_bytes(Connection& connection, std::size_t n, std::size_t cap) {
  return ConnectionIo::exact(connection, n, cap);
}

std::string read_until_close(Connection& connection, std::size_t cap) {
  return ConnectionIo::until_close(connection, cap);
}

std::string read_at_most(Connection& connection, std::size_t max) { return ConnectionIo::at_most(connection, max); }

bool has_unread_bytes(Connection& connection) { return ConnectionIo::has_unread(connection); }

void send_all(Connection& connection, std::string_view bytes) { ConnectionIo::write(connection, bytes); }

void write_line(Connection& connection, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  send_all(connection, line);
}

void set_read_timeout(Connection& connection, std::chrono::milliseconds timeout) {
  ConnectionIo::set_read_timeout(connection, timeout);
}

#ifdef PELMORA_TESTING
void set_io_timeout_for_tests(std::chrono::milliseconds timeout) {
  g_io_timeout_ms.store(timeout.count() > 0 ? timeout.count() : std::chrono::milliseconds(kIoTimeout).count());
}

void set_exchange_second_for_tests(std::chrono::milliseconds second) {
  g_exchange_second_ms.store(second.count() > 0 ? second.count() : 1000);
}
#endif

}  // namespace pelmora::mail
