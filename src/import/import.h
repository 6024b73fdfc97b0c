#pragma once
// Mail files brought in from other clients: mbox, single EML files and Outlook PST
// files, each read into one FileImport {file, messages, problem}. The reply is written
// as JSON text message by message (see import_json.h): no tree of a whole file is built.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_json.h"
#include "mime/message_types.h"

namespace pelmora::mail {

inline constexpr uint64_t kImportMaxBytes = 268'435'456;
inline constexpr std::size_t kProgressEvery = 200;
inline constexpr const char* kImportProgressEvent = "mail://import-progress";

struct ImportProblem {
  std::string code;  // "empty" | "unreadable" | "not-a-message" | "unknown-format" | "old-pst" | "too-big"
  std::string detail;
};

// Messages read so far from one file, and its candidates when they can be told (none for
// PST). An mbox read from a file is read once: until its last event, its candidates are
// those seen so far scaled to the whole file by the bytes they took.
using ProgressFn = std::function<void(std::size_t read, std::optional<std::size_t> total)>;

// What one file gave: the messages went to the writer (taken back on a problem).
struct ImportCount {
  std::size_t kept = 0;
  std::optional<ImportProblem> problem;
  std::optional<std::size_t> total;  // candidates: mbox pieces, 1 for EML
};

// The messages of an mbox as raw bytes, split at LF on "From " lines, with one ">" taken
// off lines of ">" before "From "; empty pieces dropped.
std::vector<std::string> split_mbox(std::string_view bytes);

// The kept messages of an mbox, written as array elements (progress after every 200th,
// and at the end only when the count there is a multiple of 200 and the last event
// estimated another total); a problem when none was kept. From bytes in memory or from a
// file read once in chunks.
ImportCount write_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress,
                       JsonTextWriter& out);
ImportCount write_mbox_file(const std::filesystem::path& path, const std::string& file, const ProgressFn& progress,
                            JsonTextWriter& out);
ImportCount write_eml(std::string bytes, JsonTextWriter& out);

// The same as a tree, for callers that want one.
struct FileMessages {
  Json messages = Json::array();
  std::optional<ImportProblem> problem;
  std::optional<std::size_t> total;
};
FileMessages import_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress);
FileMessages import_eml(std::string_view bytes);

// One picked file to its FileImport, progress events included.
void write_file_import(const std::filesystem::path& path, const ProgressFn& progress, JsonTextWriter& out);

// The whole job over picked paths: one FileImport per path, each progress payload to `tell`
// (whose failures are ignored).
// Thrown out of import_paths when `stop` answers true at a progress point or between files.
struct ImportStopped {};
JsonText import_paths(const std::vector<std::filesystem::path>& paths, const std::function<void(const Json&)>& tell,
                      const std::function<bool()>& stop = {});
// The same answer written to `out`.
void write_import_paths(const std::vector<std::filesystem::path>& paths, const std::function<void(const Json&)>& tell,
                        const std::function<bool()>& stop, JsonTextWriter& out);
// The same answer handed on in pieces of about `piece_bytes` as the messages are read, so
// the import holds one piece and one message at a time. A file with a problem found after
// some of its messages went keeps them in the text, its problem after them. A stop before
// the first piece went answers the empty list; a later one throws ImportStopped, and the
// pieces given are void.
void import_paths_in_pieces(const std::vector<std::filesystem::path>& paths,
                            const std::function<void(const Json&)>& tell, const std::function<bool()>& stop,
                            const TextPieces& hand_on, std::size_t piece_bytes = kTextPieceBytes);

}  // namespace pelmora::mail
