#pragma once
// A folder of the user's SVG pictures for calendar events, read with fixed bounds.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora {

struct IconFile {
  std::string relative;  // "/"-separated, relative to the chosen folder
  std::string data_base64;
};

struct IconScanLimits {
  int max_depth = 3;
  std::size_t max_files = 400;
  uintmax_t max_file_bytes = 4 * 1024 * 1024;
  uintmax_t max_total_bytes = 48 * 1024 * 1024;
};

// Byte-wise order of the entries' final names; the shorter name first on a common prefix.
bool icon_name_less(const std::filesystem::path& a, const std::filesystem::path& b);

std::vector<IconFile> scan_icon_folder(const std::string& folder, const IconScanLimits& limits = {});

}  // namespace pelmora
