#pragma once
// Whole-file writes that a crash cannot leave half done: the bytes go to a temporary
// file in the same folder, are flushed to disk, and the file is renamed over the target.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/failure.h"

namespace pelmora {

// Files holding mail or secrets use 0600. The folder must exist. Throws SystemFailure
// with the system's text; the target is then unchanged and no temporary file is left.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0644);

// Asked between the pieces of a long write; answering true stops it.
using StopAsked = std::function<bool()>;

// A write the user stopped: nothing of it is left on disk.
class WriteStopped : public Failure {
 public:
  WriteStopped() : Failure("stopped") {}
};

// As above, written in pieces and asking `stop` before each one and before the rename;
// a stop throws WriteStopped with the target unchanged and no temporary file left.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode, const StopAsked& stop);

// The mkstemp pattern of a temporary file for target: ".<name>.pelmora-XXXXXX" beside it.
std::string atomic_temp_pattern(const std::filesystem::path& target);
// A name made from that pattern.
bool is_atomic_temp_name(std::string_view file_name);

// Removes, below folder (symbolic links not followed), the temporary files a crash left
// behind: those of atomic_temp_pattern last changed more than min_age ago. Call at start,
// before anything writes. Failures are skipped; answers how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::chrono::seconds min_age = std::chrono::seconds(60));

// The whole file. Throws SystemFailure with the system's text (a missing file included).
std::string read_file_bytes(const std::filesystem::path& path);

// The whole file when it holds at most max_bytes, else none. No more than max_bytes + 1
// bytes are read, whatever the file claims or however long it goes on.
std::optional<std::string> read_file_bytes_within(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace pelmora
