#pragma once
// Reads the small fixture files kept beside these tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pelmora::testing {

inline std::filesystem::path mime_fixture_dir() { return std::filesystem::path(__FILE__).parent_path() / "fixtures"; }

inline std::string read_mime_fixture(const std::string& name) {
  std::ifstream in(mime_fixture_dir() / name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace pelmora::testing
