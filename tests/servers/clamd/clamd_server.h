#pragma once
// A real clamd on 127.0.0.1:3310 (the port the scanner is fixed to), run as the
// current user from a throw-away folder with our one-signature database
// (tests/servers/clamd/pelmora.ndb: the bytes "PELMORA-TEST-MARKER"). Nothing
// downloads signatures. Tests that use it share the CTest resource lock "port-3310".
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/fake_app.h"
#include "scan/scan_clamd.h"

namespace pelmora::testing {

inline constexpr const char* kClamdMarker = "PELMORA-TEST-MARKER";

class ClamdServer {
 public:
  ClamdServer() {
    namespace fs = std::filesystem;
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    fs::path signatures = fs::path(source ? source : ".") / "tests/servers/clamd/pelmora.ndb";
    fs::create_directories(folder_.path() / "db");
    fs::copy_file(signatures, folder_.path() / "db" / "pelmora.ndb");
    config_ = folder_.path() / "clamd.conf";
    std::ofstream(config_) << "Foreground yes\nTCPSocket 3310\nTCPAddr 127.0.0.1\n"
                           << "DatabaseDirectory " << (folder_.path() / "db").string() << "\n"
                           << "LogFile " << (folder_.path() / "clamd.log").string() << "\n"
                           << "TemporaryDirectory " << folder_.path().string() << "\n"
                           << "StreamMaxLength 40M\n";
    pid_ = ::fork();
    if (pid_ == 0) {
      std::string devnull = "/dev/null";
      std::freopen(devnull.c_str(), "w", stdout);
      std::freopen(devnull.c_str(), "w", stderr);
      ::execl("/usr/sbin/clamd", "clamd", "-c", config_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Loading even one signature takes a few seconds on a busy machine.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("clamd exited while starting");
      }
      if (clamd_listening()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop();
    throw std::runtime_error("clamd did not start listening");
  }
  ~ClamdServer() { stop(); }
  ClamdServer(const ClamdServer&) = delete;
  ClamdServer& operator=(const ClamdServer&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  TempDir folder_;
  std::filesystem::path config_;
  pid_t pid_ = -1;
};

}  // namespace pelmora::testing
