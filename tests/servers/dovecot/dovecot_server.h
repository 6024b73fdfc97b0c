#pragma once
// A throw-away Dovecot on loopback for IMAP (and POP3) tests and benchmarks.
//
//   pelmora::testing::DovecotServer dovecot;            // started, ports ready
//   dovecot.seed("INBOX", {raw1, raw2});                 // Maildir files
//   dovecot.deliver("INBOX", raw);                       // through doveadm, wakes IDLE
//   dovecot.doveadm({"kick", DovecotServer::kUser});
//
// Everything lives in one temporary folder: configuration, test CA and server
// certificate (the rig's test CA, for 127.0.0.1 and localhost), passwd-file, Maildir, logs, sockets.
// Ports are free ones picked at start. Runs as root (mail owned by the "dovecot"
// user, login processes as "dovenull") or as an ordinary user (everything as that
// user). See README.md beside this file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "servers/test_ca.h"

namespace pelmora::testing {

struct DovecotOptions {
  bool uidplus = true;                            // false: imap_capability leaves UIDPLUS out
  std::vector<std::string> protocols = {"imap"};  // "pop3" adds pop3 listeners
  // Non-empty: XOAUTH2 and OAUTHBEARER are offered too, their bearer tokens checked
  // by the oauth2 passdb against this token-checking endpoint (form POST).
  std::string oauth2_token_check_url = "";
  // Appended to dovecot.conf as it stands (a benchmark's service settings, say).
  std::string extra_config = "";
};

class DovecotServer {
 public:
  static constexpr const char* kUser = "pelmora";
  static constexpr const char* kPassword = "se\"cr\\et 1";  // a quote, a backslash, a space

  explicit DovecotServer(DovecotOptions options = {}) : options_(std::move(options)) {
    char pattern[] = "/tmp/pelmora-dovecot-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    ::chmod(root_.c_str(), 0755);  // login processes run as another user when we are root
    try {
      make_certificates();
      // A port found free can be taken by another process before Dovecot binds it:
      // such a start is tried again on other ports.
      for (int attempt = 1;; ++attempt) {
        imap_port = free_port();
        imaps_port = free_port();
        if (wants("pop3")) {
          pop3_port = free_port();
          pop3s_port = free_port();
        }
        write_config();
        try {
          start();
          break;
        } catch (const std::runtime_error& e) {
          if (attempt == 5 || std::string_view(e.what()).find("Address already in use") == std::string_view::npos)
            throw;
          std::error_code ec;
          std::filesystem::remove(log_file(), ec);
        }
      }
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);  // no destructor runs for a constructor that throws
      throw;
    }
  }

  ~DovecotServer() {
    stop();
    std::error_code ec;
    if (!std::getenv("PELMORA_KEEP_DOVECOT")) std::filesystem::remove_all(root_, ec);
  }

  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  uint16_t imap_port = 0;   // plain, STARTTLS offered
  uint16_t imaps_port = 0;  // TLS at once
  uint16_t pop3_port = 0;
  uint16_t pop3s_port = 0;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path ca_file() const { return root_ / "ca.crt"; }
  // The master process (benches read the CPU of its finished children from it).
  pid_t pid() const { return pid_; }
  std::filesystem::path config() const { return root_ / "dovecot.conf"; }
  std::filesystem::path log_file() const { return root_ / "dovecot.log"; }
  std::filesystem::path maildir() const { return root_ / "home" / kUser / "Maildir"; }

  // The Maildir folder of an IMAP folder name ("INBOX" or "A/B" -> ".A.B").
  std::filesystem::path folder_dir(const std::string& folder) const {
    if (folder == "INBOX") return maildir();
    std::string dotted = "." + folder;
    for (char& c : dotted)
      if (c == '/') c = '.';
    return maildir() / dotted;
  }

  // Creates a folder (empty).
  void create_folder(const std::string& folder) {
    auto dir = folder_dir(folder);
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(dir / sub);
    own(maildir());
  }

  // Writes messages straight into the Maildir; Dovecot numbers them at its next look.
  void seed(const std::string& folder, const std::vector<std::string>& messages, const std::string& flags = "") {
    create_folder(folder);
    auto cur = folder_dir(folder) / "cur";
    for (const auto& raw : messages) {
      std::ostringstream name;
      name << (1700000000 + seeded_) << ".M" << seeded_ << "P" << ::getpid() << ".pelmora,S=" << raw.size() << ":2,"
           << flags;
      ++seeded_;
      std::ofstream(cur / name.str(), std::ios::binary) << raw;
    }
    own(maildir());
  }

  // Delivers one message through doveadm, as a second client would: IDLE sessions hear it.
  void deliver(const std::string& folder, const std::string& raw) {
    auto file = root_ / "deliver.eml";
    std::ofstream(file, std::ios::binary) << raw;
    run("doveadm -c " + quoted(config()) + " save -u " + kUser + " -m " + quoted(folder) + " < " + quoted(file));
  }

  // Runs doveadm with this configuration; answers its standard output.
  std::string doveadm(const std::string& arguments) { return run("doveadm -c " + quoted(config()) + " " + arguments); }

  void stop() {
    if (pid_ <= 0) return;
    // The whole process group at once: nothing of a throw-away server needs a clean shutdown.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  static std::string quoted(const std::filesystem::path& p) { return quoted(p.string()); }
  static std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'') out += "'\\''";
      else out.push_back(c);
    }
    return out + "'";
  }

 private:
  bool wants(const std::string& protocol) const {
    for (const auto& p : options_.protocols)
      if (p == protocol) return true;
    return false;
  }

  bool oauth() const { return !options_.oauth2_token_check_url.empty(); }

  static uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      throw std::runtime_error("no free port");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

  static std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0) throw std::runtime_error("failed (" + std::to_string(status) + "): " + command + "\n" + out);
    return out;
  }

  // The rig's test CA: clients trust it through SSL_CERT_FILE (ca_file()).
  void make_certificates() {
    const TestCa& ca = test_ca("trusted");
    std::filesystem::copy_file(ca.ca_file, root_ / "ca.crt");
    std::filesystem::copy_file(ca.server.certificate_file, root_ / "server.crt");
    std::filesystem::copy_file(ca.server.key_file, root_ / "server.key");
    ::chmod((root_ / "server.key").c_str(), 0644);
  }

  // Mail is owned by the current user, or by "dovecot" when we are root (Dovecot
  // refuses uid 0 for mail).
  void mail_owner(uid_t& uid, gid_t& gid) const {
    uid = ::geteuid();
    gid = ::getegid();
    if (uid == 0) {
      if (passwd* pw = ::getpwnam("dovecot")) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
      }
    }
  }

  void own(const std::filesystem::path& tree) const {
    uid_t uid;
    gid_t gid;
    mail_owner(uid, gid);
    if (uid == ::geteuid()) return;
    if (::chown(tree.c_str(), uid, gid) != 0) return;
    for (auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
      if (::chown(entry.path().c_str(), uid, gid) != 0) return;
    }
  }

  void write_config() {
    uid_t uid;
    gid_t gid;
    mail_owner(uid, gid);
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "state");
    std::filesystem::create_directories(maildir());
    own(root_ / "home");
    std::ofstream(root_ / "passwd") << kUser << ":{PLAIN}" << kPassword << "::::::\n";

    const std::string r = root_.string();
    std::ofstream c(config());
    c << "base_dir = " << r << "/run\n"
      << "state_dir = " << r << "/state\n"
      << "log_path = " << r << "/dovecot.log\n"
      << "protocols =";
    for (const auto& p : options_.protocols) c << " " << p;
    c << "\nlisten = 127.0.0.1\n"
      << "ssl = yes\n"
      << "ssl_cert = <" << r << "/server.crt\n"
      << "ssl_key = <" << r << "/server.key\n"
      << "disable_plaintext_auth = no\n"
      // Refusals answer at once, and repeated ones from 127.0.0.1 earn no growing
      // penalty (an unreachable penalty socket disables it): tests of wrong secrets stay quick.
      << "auth_failure_delay = 0\n"
      << "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n"
      << "auth_mechanisms = plain login" << (oauth() ? " xoauth2 oauthbearer" : "") << "\n"
      << "mail_location = maildir:~/Maildir\n"
      << "namespace inbox {\n  inbox = yes\n  separator = /\n}\n"
      << "first_valid_uid = " << uid << "\n"
      << "first_valid_gid = " << gid << "\n";
    if (::geteuid() != 0) {
      passwd* pw = ::getpwuid(::geteuid());
      std::string me = pw ? pw->pw_name : std::to_string(::geteuid());
      c << "default_login_user = " << me << "\n"
        << "default_internal_user = " << me << "\n"
        << "default_internal_group = " << (pw ? std::to_string(pw->pw_gid) : me) << "\n";
    }
    if (!options_.uidplus) {
      c << "imap_capability = IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE NAMESPACE CHILDREN\n";
    }
    if (oauth()) {
      // The token's owner must be the account signing in; inactive tokens are refused.
      std::ofstream(root_ / "dovecot-oauth2.conf.ext")
          << "introspection_url = " << options_.oauth2_token_check_url << "\n"
          << "introspection_mode = post\n"
          << "force_introspection = yes\n"
          << "username_attribute = username\n"
          << "active_attribute = active\n"
          << "active_value = true\n";
      c << "passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = " << r
        << "/dovecot-oauth2.conf.ext\n}\n";
    }
    c << "passdb {\n  driver = passwd-file\n"
      << (oauth() ? "  mechanisms = plain login\n" : "") << "  args = scheme=PLAIN username_format=%u " << r
      << "/passwd\n}\n"
      // The oauth2 passdb cannot look users up: with it, doveadm's user lookups skip the passdb check.
      << "userdb {\n  driver = static\n  args = uid=" << uid << " gid=" << gid << " home=" << r << "/home/%u"
      << (oauth() ? " allow_all_users=yes" : "") << "\n}\n"
      << "service imap-login {\n"
      << "  inet_listener imap {\n    port = " << imap_port << "\n  }\n"
      << "  inet_listener imaps {\n    port = " << imaps_port << "\n    ssl = yes\n  }\n}\n";
    if (wants("pop3")) {
      c << "service pop3-login {\n"
        << "  inet_listener pop3 {\n    port = " << pop3_port << "\n  }\n"
        << "  inet_listener pop3s {\n    port = " << pop3s_port << "\n    ssl = yes\n  }\n}\n"
        << "protocol pop3 {\n  pop3_uidl_format = %08Xu%08Xv\n}\n";
    }
    c << options_.extra_config;
  }

  void start() {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::setpgid(0, 0);
      std::string conf = config().string();
      ::execlp("dovecot", "dovecot", "-F", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready when the plain IMAP port answers with a greeting.
    // Generous: a loaded machine running many suites at once starts Dovecot slowly.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      if (greets(imap_port)) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::string log;
    std::ifstream in(log_file());
    std::getline(in, log, '\0');
    stop();
    throw std::runtime_error("dovecot did not start:\n" + log);
  }

  static bool greets(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      timeval tv{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char buf[256];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      ok = n > 0 && std::string(buf, static_cast<std::size_t>(n)).starts_with("* OK");
    }
    ::close(fd);
    return ok;
  }

  DovecotOptions options_;
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int seeded_ = 0;
};

}  // namespace pelmora::testing
