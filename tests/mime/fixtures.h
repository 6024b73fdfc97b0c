#pragma once
// Reads the MIME and PGP fixtures of tests/data: "pgp/..." names a PGP file, any other
// name a message of tests/data/mime.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pelmora::testing {

inline std::filesystem::path test_data_dir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

inline std::string read_mime_fixture(const std::string& name) {
  std::ifstream in(test_data_dir() / (name.starts_with("pgp/") ? name : "mime/" + name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace pelmora::testing
