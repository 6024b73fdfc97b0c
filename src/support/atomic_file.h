#pragma once
// Whole-file writes that a crash cannot leave half done: the bytes go to a temporary
// file in the same folder, are flushed to disk, and the file is renamed over the target.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace pelmora {

// Files holding mail or secrets use 0600. The folder must exist. Throws SystemFailure
// with the system's text; the target is then unchanged and no temporary file is left.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0644);

// The whole file. Throws SystemFailure with the system's text (a missing file included).
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace pelmora
