#pragma once
// Mail files brought in from other clients: mbox, single EML files and Outlook PST
// files, each read into one FileImport {file, messages, problem}.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "mail/export_message.h"
#include "mail/folder_cursor.h"
#include "mail/message_types.h"
#include "mail/server_settings.h"

namespace pelmora::mail {

inline constexpr uint64_t kImportMaxBytes = 268'435'456;
inline constexpr std::size_t kProgressEvery = 200;
inline constexpr const char* kImportProgressEvent = "mail://import-progress";

struct ImportProblem {
  std::string code;  // "empty" | "unreadable" | "not-a-message" | "unknown-format" | "old-pst" | "too-big"
  std::string detail;
};

// Messages read so far from one file, and the candidates when known (none for PST).
using ProgressFn = std::function<void(std::size_t read, std::optional<std::size_t> total)>;

// One imported message as the page receives it; `folder` only for PST messages.
Json imported_message_json(const ParsedMessage& message, const std::optional<std::string>& folder = std::nullopt);

// The messages of an mbox file as raw bytes, split at LF on "From " lines, with one
// ">" taken off ">From " lines; empty pieces dropped.
std::vector<std::string> split_mbox(std::string_view bytes);

// The kept messages of an mbox file (progress after every 200th and never at the end).
// A problem when none was kept.
struct FileMessages {
  Json messages = Json::array();
  std::optional<ImportProblem> problem;
  std::optional<std::size_t> total;  // candidates: mbox pieces, 1 for EML
};
FileMessages import_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress);
FileMessages import_eml(std::string_view bytes);

// One picked file to its FileImport, progress events included.
Json import_file(const std::filesystem::path& path, const ProgressFn& progress);

// The whole job over picked paths: one FileImport per path, events to every window.
Json import_paths(App& app, const std::vector<std::filesystem::path>& paths);

Json mail_import_pick(App& app);

}  // namespace pelmora::mail
