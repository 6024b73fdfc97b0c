/*
 * Builds file names from untrusted text and the folders they go into. cache_file_name joins a
 * reduced id to the result of safe_file_name, and attachment_cache_path puts that under the
 * attachments folder. The folder functions create what they return, so asking for a path touches
 * the disk.
 */
#include "files/safe_file_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/file_error.h"
#include "support/fnv.h"
#include "support/paths.h"
#include "support/utf8.h"

namespace pelmora {

namespace {

// Both limits count bytes, which equal characters here because the texts they cut are already
// ASCII.
constexpr std::size_t kMaxNameChars = 120;
constexpr std::size_t kMaxIdChars = 80;

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void trim_char(std::string& s, char c) {
  std::size_t start = 0;
  while (start < s.size() && s[start] == c) ++start;
  std::size_t end = s.size();
  while (end > start && s[end - 1] == c) --end;
  s = s.substr(start, end - start);
}

std::filesystem::path data_subdir(const std::filesystem::path& data_dir, const char* name) {
  std::filesystem::path dir = data_dir / name;
  paths::create_private_dirs(dir);
  return dir;
}

}  // namespace

// Only the part after the last slash or backslash counts: "a\b/c.txt" gives "c.txt", and a name
// ending in "/" gives "adjunto".
std::string safe_file_name(std::string_view name) {
  std::size_t cut = name.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);

  // One "_" per scalar value: walk the repaired text and skip continuation bytes.
  std::string repaired = utf8::repair(last);
  std::string mapped;
  mapped.reserve(repaired.size());
  for (unsigned char c : repaired) {
    // A two-byte "é" thus becomes one "_", from its lead byte.
    if ((c & 0xC0) == 0x80) continue;
    if (is_ascii_alnum(c) || c == ' ' || c == '-' || c == '.' || c == '_') mapped.push_back(static_cast<char>(c));
    else mapped.push_back('_');
  }
  // Every control and non-ASCII blank is "_" by now, so " " is the only white space left.
  trim_char(mapped, ' ');
  // Trimming dots can uncover blanks, hence the second blank pass: ". a ." becomes " a " and then
  // "a". A bare ".." ends up empty and takes the fallback name.
  trim_char(mapped, '.');
  trim_char(mapped, ' ');
  if (mapped.empty()) return "adjunto";
  if (mapped.size() > kMaxNameChars) mapped.resize(kMaxNameChars);
  return mapped;
}

std::string cache_file_name(std::string_view id, std::string_view name) {
  std::string reduced;
  for (unsigned char c : id)
    if (is_ascii_alnum(c) || c == '-') reduced.push_back(static_cast<char>(c));
  if (reduced.size() > kMaxIdChars) {
    char hash[17];
    // Hashes the whole original id, not the reduced one, so characters dropped above still count.
    // Sixteen hex digits and the terminator fill the 17 bytes.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv::fnv1a64(id)));
    reduced.resize(kMaxIdChars);
    reduced += "-";
    reduced += hash;
  }
  if (reduced.empty()) reduced = "sin-id";
  return reduced + "-" + safe_file_name(name);
}

std::filesystem::path attachments_dir(const std::filesystem::path& data_dir) {
  std::filesystem::path dir = data_subdir(data_dir, "attachments");
  // The cache holds mail: keep it private even when an older run made it wider.
  if (::chmod(dir.c_str(), 0700) != 0) throw FileError(std::strerror(errno));
  return dir;
}

std::filesystem::path backups_dir(const std::filesystem::path& data_dir) { return data_subdir(data_dir, "backups"); }

std::filesystem::path exports_dir(const std::filesystem::path& data_dir) { return data_subdir(data_dir, "exports"); }

// Creates the attachments folder and resets its mode on every call, but not the file itself.
std::filesystem::path attachment_cache_path(const std::filesystem::path& data_dir, std::string_view id,
                                            std::string_view name) {
  return attachments_dir(data_dir) / cache_file_name(id, name);
}

}  // namespace pelmora
