#include "files/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/file_error.h"
#include "support/atomic_file.h"
#include "support/paths.h"
#include "support/utf8.h"

namespace pelmora {
namespace {

[[noreturn]] void fail_with_errno(int err) { throw FileError(std::generic_category().message(err)); }

// The record is the whole file; the back end never looks inside it.
std::filesystem::path lock_file_path(const std::filesystem::path& dir) {
  paths::create_private_dirs(dir);
  return dir / "lock.json";
}

std::string read_whole(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_with_errno(errno);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      fail_with_errno(err);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::optional<std::string> read_lock(const std::filesystem::path& data_dir) {
  const auto file = lock_file_path(data_dir);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;  // no lock (or nothing we can see)
  std::string text = read_whole(file);
  if (!utf8::is_valid(text)) throw FileError("stream did not contain valid UTF-8");
  return text;
}

void write_lock(const std::filesystem::path& data_dir, const std::optional<std::string>& record) {
  const auto file = lock_file_path(data_dir);
  if (record) {
    // Atomic: a crash must never leave an empty file, which would read as "no lock".
    write_file_atomic(file, *record, 0600);
  } else if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    fail_with_errno(errno);
  }
}

}  // namespace pelmora
