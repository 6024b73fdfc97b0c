#pragma once
// Certificate authorities made with the `openssl` tool at test time: a CA and a
// server certificate for localhost, 127.0.0.1 and ::1, in a throw-away folder.
#include <filesystem>
#include <string>

#include "servers/loopback_server.h"

namespace pelmora::testing {

struct TestCa {
  std::filesystem::path folder;
  std::string ca_file;  // PEM of the authority: what SSL_CERT_FILE points at
  TlsIdentity server;   // localhost / 127.0.0.1 / ::1, signed by the authority
};

// Made once per test program (cached; removed at exit). `name` keeps two
// authorities apart, e.g. "trusted" and "foreign".
const TestCa& test_ca(const std::string& name);

// Points SSL_CERT_FILE at `file` (and unsets SSL_CERT_DIR) for the scope.
class ScopedCertFile {
 public:
  explicit ScopedCertFile(const std::string& file);
  ~ScopedCertFile();

 private:
  std::string old_file_, old_dir_;
  bool had_file_, had_dir_;
};

}  // namespace pelmora::testing
