/*
 * Creates a throw-away certificate authority and a localhost server certificate by running the
 * openssl tool, and redirects OpenSSL's trust variables for a scope. A request looks its name up
 * in one process-wide map under a mutex and builds the authority on the first miss, so later
 * callers share the same files. The folders go when that static map is destroyed at exit.
 */
#include "servers/test_ca.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pelmora::testing {

namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Authorities {
  std::mutex mutex;
  std::map<std::string, TestCa> made;
  ~Authorities() {
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing out of the destructor.
    for (auto& [name, ca] : made) std::filesystem::remove_all(ca.folder, ec);
  }
};

Authorities& authorities() {
  static Authorities all;
  return all;
}

TestCa make(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("pelmora-ca-" + name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  TestCa ca;
  ca.folder = pattern;
  std::string d = ca.folder.string();
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
  run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d + "/ca.pem -days 3 -subj '/CN=Pelmora test " +
      name + "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
  // By default `openssl x509 -req` does not carry extensions over from the request, so the names
  // clients check come from this file.
  std::ofstream(d + "/server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                                      "basicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n";
  run("openssl req" + key + " -keyout " + d + "/server.key -out " + d + "/server.csr -subj /CN=localhost");
  run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -set_serial " +
      std::to_string(1000 + std::rand() % 100000) + " -days 2 -extfile " + d + "/server.ext -out " + d + "/server.pem");
  ca.ca_file = d + "/ca.pem";
  ca.server = {d + "/server.pem", d + "/server.key"};
  return ca;
}

}  // namespace

const TestCa& test_ca(const std::string& name) {
  Authorities& all = authorities();
  std::lock_guard lock(all.mutex);
  auto it = all.made.find(name);
  // If make() throws, nothing is stored and the next call tries again. Map nodes never move, so
  // references handed out earlier survive later insertions.
  if (it == all.made.end()) it = all.made.emplace(name, make(name)).first;
  return it->second;
}

ScopedCertFile::ScopedCertFile(const std::string& file) {
  const char* f = std::getenv("SSL_CERT_FILE");
  const char* d = std::getenv("SSL_CERT_DIR");
  // Unset and set-but-empty are told apart, so the destructor can restore either.
  had_file_ = f != nullptr;
  had_dir_ = d != nullptr;
  if (f) old_file_ = f;
  if (d) old_dir_ = d;
  setenv("SSL_CERT_FILE", file.c_str(), 1);
  unsetenv("SSL_CERT_DIR");
}

ScopedCertFile::~ScopedCertFile() {
  if (had_file_) setenv("SSL_CERT_FILE", old_file_.c_str(), 1);
  else unsetenv("SSL_CERT_FILE");
  if (had_dir_) setenv("SSL_CERT_DIR", old_dir_.c_str(), 1);
}

}  // namespace pelmora::testing
