#pragma once
// A throw-away aiosmtpd server on loopback (smtp_server.py beside this file):
// STARTTLS or TLS at once with the rig's test CA, AUTH PLAIN/LOGIN checked by an
// authenticator, XOAUTH2 by a handler, and every EHLO, AUTH, message and QUIT
// recorded for the test to read.
//
//   SmtpServerOptions o;  o.starttls = true;
//   SmtpServer smtp(o);                  // started, port ready
//   ... send to 127.0.0.1:smtp.port() ...
//   auto messages = smtp.events("message");
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "servers/test_ca.h"
#include "support/json.h"

namespace pelmora::testing {

struct SmtpServerOptions {
  bool starttls = false;      // STARTTLS offered (and AUTH only after it)
  bool implicit_tls = false;  // TLS from the first byte
  std::string user = "ana@pelmora.test";
  std::string password = "clave secreta";
  std::string token;                 // the XOAUTH2 bearer accepted; none when empty
  std::vector<std::string> exclude;  // mechanisms not offered, e.g. "PLAIN"
  bool refuse_plain_504 = false;     // AUTH PLAIN answered 504
  std::vector<std::string> reject;   // RCPT TO answered 550
  bool keep_data = true;             // false: messages recorded by size only (benchmarks)
};

class SmtpServer {
 public:
  explicit SmtpServer(const SmtpServerOptions& options = {}) {
    char pattern[] = "/tmp/pelmora-smtp-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    record_ = root_ / "record.jsonl";
    std::ofstream(record_).close();
    const TestCa& ca = test_ca("trusted");
    Json config = {{"port", 0},
                   {"record", record_.string()},
                   {"starttls", options.starttls},
                   {"implicit_tls", options.implicit_tls},
                   {"cert", ca.server.certificate_file},
                   {"key", ca.server.key_file},
                   {"ca", ca.ca_file},
                   {"user", options.user},
                   {"password", options.password},
                   {"token", options.token},
                   {"exclude", options.exclude},
                   {"refuse_plain_504", options.refuse_plain_504},
                   {"reject", options.reject},
                   {"keep_data", options.keep_data}};
    // A busy port (another test took it between our look and the bind) just means another try.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = free_port();
      config["port"] = port_;
      if (start(config.dump())) return;
    }
    throw std::runtime_error("the SMTP test server did not start");
  }

  ~SmtpServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  uint16_t port() const { return port_; }

  // Recorded events of one kind ("ehlo", "auth", "message", "quit"), in order.
  std::vector<Json> events(const std::string& kind) const {
    std::vector<Json> out;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line)) {
      Json event = Json::parse(line, nullptr, false);
      if (event.is_object() && event.value("event", "") == kind) out.push_back(event);
    }
    return out;
  }

  static std::string script() { return (std::filesystem::path(__FILE__).parent_path() / "smtp_server.py").string(); }

 private:
  static uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

  bool start(const std::string& config) {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      std::string path = script();
      ::execl("/usr/bin/python3", "python3", path.c_str(), config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    std::string said;
    char c;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') said.push_back(c);
    ::close(from_child[0]);
    if (said == "READY") return true;
    stop();
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::close(stdin_);  // the server stops when its input closes
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      ::usleep(20'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path root_, record_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

}  // namespace pelmora::testing
