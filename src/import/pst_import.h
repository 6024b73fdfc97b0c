#pragma once
// Outlook PST files (Unicode format, version 23). The header is checked here; the
// container itself is read by libpff in a child process of ours, because libpff
// parses untrusted bytes: a crash or a runaway there becomes "unreadable".
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "import/import.h"

namespace pelmora::mail {

// The tree form, for callers that want one.
struct PstImport {
  Json messages = Json::array();
  std::optional<ImportProblem> problem;
};

// What the first 12 bytes say: none when the file is a Unicode PST to read on.
std::optional<ImportProblem> check_pst_header(std::string_view first_bytes, const std::string& file);

// `progress` gets the count of messages read so far after each one. The messages go to
// `out` as array elements, taken back when the reader fails.
ImportCount write_pst(const std::filesystem::path& path, const std::string& file,
                      const std::function<void(std::size_t)>& progress, JsonTextWriter& out);
PstImport import_pst(const std::filesystem::path& path, const std::string& file,
                     const std::function<void(std::size_t)>& progress);

#ifdef PELMORA_TESTING
// Test seam: fault 1 crashes the reader's child process, 2 makes it hang, 3 makes it
// write lines that are not one JSON object before the messages, 4 crashes it after
// sending every message (before its end line); the time
// limit (default 300 s) is how long the child may take.
void set_pst_child_for_tests(int fault, std::chrono::milliseconds time_limit);
#endif

}  // namespace pelmora::mail
