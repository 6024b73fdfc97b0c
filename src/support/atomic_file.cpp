/*
 * Replaces files through a temporary and a rename, sweeps up temporaries left behind, and reads
 * whole files into memory. TempFile owns the descriptor and the name, so an exception before the
 * rename closes and unlinks the temporary. atomic_temp_pattern makes the names that
 * is_atomic_temp_name recognizes for the sweep, so the two must change together.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "support/failure.h"

namespace pelmora {
namespace {

[[noreturn]] void fail_with_errno(int err) { throw SystemFailure(std::generic_category().message(err)); }

class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    std::string pattern = atomic_temp_pattern(target);
    // mkstemp writes the chosen name over the X's, so the path is taken from the pattern
    // afterwards. If it fails, the constructor throws, the destructor does not run and there is
    // nothing to unlink.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) fail_with_errno(errno);
    path_ = pattern;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  void close_checked() {
    const int fd = fd_;
    // Forgotten before closing, so that the destructor cannot close the same number again after a
    // failure, when another thread may already have been given it.
    fd_ = -1;
    if (::close(fd) != 0) fail_with_errno(errno);
  }
  void rename_to(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) fail_with_errno(errno);
    // The temporary name is gone after the rename, so the destructor must no longer unlink it.
    committed_ = true;
  }

 private:
  int fd_ = -1;
  std::string path_;
  bool committed_ = false;
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with_errno(errno);
    }
    // A write may take fewer bytes than offered; the loop goes on with the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Flushes the folder's own entry, without which a power loss could undo the rename. A bare file
// name has an empty parent, hence ".".
void sync_folder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename is done; a folder we cannot open is not a failure of the write
  ::fsync(fd);
  ::close(fd);
}

constexpr std::string_view kTempMarker = ".pelmora-";

}  // namespace

std::string atomic_temp_pattern(const std::filesystem::path& target) {
  // Beside the target, because rename cannot cross file systems.
  return (target.parent_path() / ("." + target.filename().string() + std::string(kTempMarker) + "XXXXXX")).string();
}

bool is_atomic_temp_name(std::string_view name) {
  constexpr std::size_t kRandom = 6;
  // The shortest name has 17 characters: a dot, one of the target's name, 9 of marker and 6
  // random. ".pelmora-abc123" has 15 and is refused.
  if (name.size() < 1 + 1 + kTempMarker.size() + kRandom || name.front() != '.') return false;
  std::string_view head = name.substr(0, name.size() - kRandom);
  if (!head.ends_with(kTempMarker)) return false;
  for (char c : name.substr(name.size() - kRandom))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds min_age) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  // An error in `ec` ends the walk, while one in `entry_ec` concerns a single entry. A folder that
  // cannot be opened gives 0.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    // is_regular_file follows links, so a link to a file has to be ruled out separately.
    if (!entry.is_regular_file(entry_ec) || entry.is_symlink(entry_ec)) continue;
    if (!is_atomic_temp_name(entry.path().filename().native())) continue;
    auto changed = entry.last_write_time(entry_ec);
    // At the default of 60 seconds a file 59 seconds old stays. One changed after the walk began
    // has a negative age and stays too.
    if (entry_ec || now - changed < min_age) continue;
    if (fs::remove(entry.path(), entry_ec)) ++removed;
  }
  return removed;
}

void write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  write_file_atomic(target, bytes, mode, StopAsked{});
}

void write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                       const StopAsked& stop) {
  // Pieces small enough that a stop is felt at once on a slow disk.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  auto check = [&stop] {
    if (stop && stop()) throw WriteStopped();
  };
  // A stop already asked for creates no temporary at all.
  check();
  TempFile temp(target);
  // mkstemp creates the file as 0600; fchmod sets the exact mode, untouched by the umask.
  if (::fchmod(temp.fd(), mode) != 0) fail_with_errno(errno);
  // For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and `stop` is asked five times: once at the
  // start, three times here and once before the rename. Empty input skips the loop and still
  // replaces the target with an empty file.
  while (!bytes.empty()) {
    check();
    std::string_view piece = bytes.substr(0, kPiece);
    write_all(temp.fd(), piece);
    bytes.remove_prefix(piece.size());
  }
  // Must precede the rename, or a crash could leave the target's name on contents that never
  // reached the disk.
  if (::fsync(temp.fd()) != 0) fail_with_errno(errno);
  temp.close_checked();
  check();  // the last moment the target can still stay as it was
  temp.rename_to(target);
  sync_folder(target.parent_path());
}

namespace {

// The file's bytes up to `limit` + 1 of them (so a longer file shows as one byte too many).
std::string read_up_to(const std::filesystem::path& path, std::size_t limit) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw SystemFailure(std::strerror(errno));
  // Adding 1 to SIZE_MAX would wrap to 0 and read nothing.
  const std::size_t most = limit == SIZE_MAX ? SIZE_MAX : limit + 1;
  // Sized once from the file's length, then filled in place: large imports read
  // 256 MiB files and should touch that memory once.
  std::string bytes;
  struct stat st {};
  // One byte more than the length, so the end is seen without growing.
  if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0)
    bytes.resize(std::min(static_cast<std::size_t>(st.st_size) + 1, most));
  std::size_t filled = 0;
  while (filled < most) {
    // Reached when the length was unknown or reported as 0, or when the file has grown since.
    if (filled == bytes.size()) bytes.resize(std::min(bytes.size() + 65536, most));
    std::size_t n = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
    filled += n;
    // A file of 100 bytes gets room for 101: the first read returns 100, the second asks for 1,
    // gets 0 and ends the loop.
    if (n == 0) break;
  }
  bytes.resize(filled);
  int failed = std::ferror(file);
  // Saved first, because fclose may change errno.
  int saved = errno;
  std::fclose(file);
  if (failed) throw SystemFailure(std::strerror(saved));
  return bytes;
}

}  // namespace

std::string read_file_bytes(const std::filesystem::path& path) { return read_up_to(path, SIZE_MAX); }

std::optional<std::string> read_file_bytes_within(const std::filesystem::path& path, std::size_t max_bytes) {
  std::string bytes = read_up_to(path, max_bytes);
  if (bytes.size() > max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace pelmora
