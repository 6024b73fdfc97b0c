#include "files/safe_file_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_error.h"
#include "support/fnv.h"
#include "support/paths.h"
#include "support/utf8.h"
#include "support/utf8.h"

namespace pelmora {

namespace {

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

std::filesystem::path data_subdir(App& app, const char* name) {
  std::filesystem::path dir = app.shell.app_data_dir() / name;
  paths::create_private_dirs(dir);
  return dir;
}

}  // namespace

std::string safe_file_name(std::string_view name) {
  std::size_t cut = name.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);

  // One "_" per scalar value: walk the repaired text and skip continuation bytes.
  std::string repaired = utf8::repair(last);
  std::string mapped;
  mapped.reserve(repaired.size());
  for (unsigned char c : repaired) {
    if ((c & 0xC0) == 0x80) continue;
    if (is_ascii_alnum(c) || c == ' ' || c == '-' || c == '.' || c == '_')
      mapped.push_back(static_cast<char>(c));
    else
      mapped.push_back('_');
  }
  // Every control and non-ASCII blank is "_" by now, so " " is the only white space left.
  trim_char(mapped, ' ');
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
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv::fnv1a64(id)));
    reduced.resize(kMaxIdChars);
    reduced += "-";
    reduced += hash;
  }
  if (reduced.empty()) reduced = "sin-id";
  return reduced + "-" + safe_file_name(name);
}

std::filesystem::path attachments_dir(App& app) {
  std::filesystem::path dir = data_subdir(app, "attachments");
  // The cache holds mail: keep it private even when an older run made it wider.
  if (::chmod(dir.c_str(), 0700) != 0) throw CommandError(std::strerror(errno));
  return dir;
}

std::filesystem::path backups_dir(App& app) { return data_subdir(app, "backups"); }

std::filesystem::path exports_dir(App& app) { return data_subdir(app, "exports"); }

std::filesystem::path attachment_cache_path(App& app, std::string_view id, std::string_view name) {
  return attachments_dir(app) / cache_file_name(id, name);
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw CommandError(std::strerror(errno));
  // Sized once from the file's length, then filled in place: large imports read
  // 256 MiB files and should touch that memory once.
  std::string bytes;
  struct stat st{};
  // One byte more than the length, so the end is seen without growing.
  if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
    std::size_t n = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
    filled += n;
    if (n == 0) break;
  }
  bytes.resize(filled);
  int failed = std::ferror(file);
  int saved = errno;
  std::fclose(file);
  if (failed) throw CommandError(std::strerror(saved));
  return bytes;
}

std::string path_text(const std::filesystem::path& path) { return utf8::repair(path.native()); }

}  // namespace pelmora
