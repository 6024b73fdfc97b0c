#pragma once
// Names from users and messages turned into names that are safe to create in a
// folder, and the application folders that the file commands write into.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/atomic_file.h"
#include "support/paths.h"

namespace pelmora {

// The last path component, ASCII letters, digits, " ", "-", "." and "_" kept, every
// other character (one per Unicode scalar value) turned into "_", trimmed of blanks,
// then of dots, then of blanks again; at most 120 characters; "adjunto" when empty.
std::string safe_file_name(std::string_view name);

// The cache file name of an attachment: the id reduced to ASCII letters, digits and
// "-" ("sin-id" when nothing is left), "-", and safe_file_name(name). A reduced id
// longer than 80 characters keeps its first 80 followed by "-" and a 16-digit hash
// of the whole id, so long ids that share a beginning never share a file.
std::string cache_file_name(std::string_view id, std::string_view name);

// Folders in the application data folder `data_dir`, created with their missing parents
// (mode 0700). Throw with the path service's or the system's text.
std::filesystem::path attachments_dir(const std::filesystem::path& data_dir);
std::filesystem::path backups_dir(const std::filesystem::path& data_dir);
std::filesystem::path exports_dir(const std::filesystem::path& data_dir);

std::filesystem::path attachment_cache_path(const std::filesystem::path& data_dir, std::string_view id,
                                            std::string_view name);

}  // namespace pelmora
