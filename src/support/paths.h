#pragma once
// The application's folders under the XDG base directories:
//   config = $XDG_CONFIG_HOME/app.pelmora.desktop  (default ~/.config/...)
//   data   = $XDG_DATA_HOME/app.pelmora.desktop    (default ~/.local/share/...)
#include <filesystem>
#include <string>

namespace pelmora::paths {

inline constexpr const char* kAppIdentifier = "app.pelmora.desktop";

// The folders' paths; nothing is created. Throw SystemFailure when no home folder is known.
std::filesystem::path config_dir();
std::filesystem::path data_dir();

// The same folders, created (with their missing parents) mode 0700 when absent.
std::filesystem::path ensure_config_dir();
std::filesystem::path ensure_data_dir();

// Creates `dir` and its missing parents, each new folder mode 0700; existing folders
// are left as they are. Throws SystemFailure with the system's text.
void create_private_dirs(const std::filesystem::path& dir);

}  // namespace pelmora::paths

namespace pelmora {

// A path as the page receives it: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace pelmora
