#include "import/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "import/import_mbox.h"
#include "import/pst_import.h"
#include "mime/parser.h"
#include "support/atomic_file.h"
#include "support/failure.h"
#include "support/paths.h"
#include "support/text.h"

namespace pelmora::mail {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool is_open() const { return fd_ >= 0; }
  // Fills `into` from `offset`; false on an error or when the file ends early.
  bool read_at(uint64_t offset, std::string& into) const {
    std::size_t filled = 0;
    while (filled < into.size()) {
      ssize_t n = ::pread(fd_, into.data() + filled, into.size() - filled, static_cast<off_t>(offset + filled));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      filled += static_cast<std::size_t>(n);
    }
    return true;
  }
  std::optional<uint64_t> size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }
  // The next bytes in order; 0 at the end, -1 on an error.
  ssize_t read_next(char* buffer, std::size_t size) const {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_;
};

// Parses pieces as they come and writes the messages with content. `read` gives a piece's
// bytes: in place where the caller still holds them, else read into the scratch string.
// The candidates are counted as they come; until the file ends, the progress events carry
// their count estimated from the bytes read so far (`length` is the file's), unless the
// whole count is known up front.
template <class ReadPiece>
class PieceWriter {
 public:
  PieceWriter(const ReadPiece& read, const std::string& file, const ProgressFn& progress, JsonTextWriter& out,
              uint64_t length, std::optional<std::size_t> known_total = std::nullopt)
      : read_(read), file_(file), progress_(progress), out_(out), length_(length), known_total_(known_total) {}

  // False once a piece could not be read; the count then holds the problem.
  bool write(const std::vector<MboxPiece>& pieces) {
    for (const MboxPiece& piece : pieces) {
      ++seen_;
      std::optional<std::string_view> bytes = read_(piece, scratch_);
      if (!bytes) {
        count_.problem = ImportProblem{"unreadable", file_ + ": " + std::strerror(errno ? errno : EIO)};
        return false;
      }
      if (!piece.dropped.empty()) {
        if (bytes->data() != scratch_.data()) scratch_.assign(*bytes);
        drop_quotes(scratch_, piece);
        bytes = scratch_;
      }
      auto parsed = parse_mime_message(*bytes, PartData::Base64);
      if (const ParsedMessage* m = std::get_if<ParsedMessage>(&parsed); m && message_has_content(*m)) {
        if (count_.kept > 0) out_.raw(",");
        write_imported_message(out_, *m);
        out_.may_hand_on();
        if (++count_.kept % kProgressEvery == 0) {
          told_total_ = known_total_ ? *known_total_ : estimated_total(piece.end);
          progress_(count_.kept, told_total_);
        }
      }
    }
    return true;
  }

  // Once every piece went: the exact count, told again when the last event estimated
  // another (an event on a count that is not a multiple of 200 is the caller's).
  ImportCount finish() {
    count_.total = seen_;
    if (!count_.problem && count_.kept == 0) count_.problem = ImportProblem{"not-a-message", file_};
    if (!count_.problem && count_.kept % kProgressEvery == 0 && told_total_ != seen_) progress_(count_.kept, seen_);
    return std::move(count_);
  }

 private:
  // The candidates so far, scaled to the whole file by the bytes they took; never fewer
  // than those already seen.
  std::size_t estimated_total(uint64_t read_to) const {
    if (read_to == 0 || read_to >= length_) return seen_;
    const long double scaled = static_cast<long double>(seen_) * static_cast<long double>(length_) / read_to;
    return std::max(seen_, static_cast<std::size_t>(scaled + 0.5L));
  }

  const ReadPiece& read_;
  const std::string& file_;
  const ProgressFn& progress_;
  JsonTextWriter& out_;
  const uint64_t length_;
  const std::optional<std::size_t> known_total_;
  ImportCount count_;
  std::size_t seen_ = 0;
  std::size_t told_total_ = 0;
  std::string scratch_;  // one buffer for every piece that is not read in place
};

void write_problem(JsonTextWriter& out, const std::optional<ImportProblem>& problem) {
  if (!problem) {
    out.raw("null");
    return;
  }
  out.raw("{");
  out.key("code");
  out.text(problem->code);
  out.field("detail");
  out.text(problem->detail);
  out.raw("}");
}

enum class Format { Mbox, Eml, Pst, Unknown };

Format format_of(const std::string& file) {
  if (ends_with_ascii_ci(file, ".mbox")) return Format::Mbox;
  if (ends_with_ascii_ci(file, ".eml")) return Format::Eml;
  if (ends_with_ascii_ci(file, ".pst")) return Format::Pst;
  return Format::Unknown;
}

// The messages of one file into `out`, or the problem that stopped it.
ImportCount write_messages(const fs::path& path, const std::string& file, const ProgressFn& progress,
                           JsonTextWriter& out) {
  const Format format = format_of(file);
  if (format == Format::Unknown) return {0, ImportProblem{"unknown-format", file}, std::nullopt};
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec) return {0, ImportProblem{"unreadable", ec.message()}, std::nullopt};
  if (!fs::is_regular_file(status)) return {0, ImportProblem{"unreadable", file + " no es un archivo"}, std::nullopt};
  uint64_t size = fs::file_size(path, ec);
  if (ec) return {0, ImportProblem{"unreadable", ec.message()}, std::nullopt};
  if (size > kImportMaxBytes)
    return {0, ImportProblem{"too-big", std::to_string(size) + " > 268435456 bytes"}, std::nullopt};

  // Room for the text up front: escapes and base64 rarely make it twice the file, and
  // untouched room costs no memory. Growing later would copy all that was written.
  out.reserve_more(2 * size + 4096);
  if (format == Format::Pst)
    return write_pst(
        path, file,
        [&](std::size_t read) {
          if (read % kProgressEvery == 0) progress(read, std::nullopt);
        },
        out);
  if (format == Format::Mbox) return write_mbox_file(path, file, progress, out);
  std::string bytes;
  try {
    bytes = read_file_bytes(path);
  } catch (const SystemFailure& e) {
    return {0, ImportProblem{"unreadable", e.what()}, std::nullopt};
  }
  return write_eml(std::move(bytes), out);
}

}  // namespace

std::vector<std::string> split_mbox(std::string_view bytes) {
  MboxScanner scanner;
  scanner.feed(bytes);
  std::vector<std::string> out;
  for (const MboxPiece& piece : scanner.finish()) {
    std::string one(bytes.substr(piece.begin, piece.end - piece.begin));
    drop_quotes(one, piece);
    out.push_back(std::move(one));
  }
  return out;
}

ImportCount write_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress,
                       JsonTextWriter& out) {
  MboxScanner scanner;
  scanner.feed(bytes);
  auto read = [bytes](const MboxPiece& piece, std::string&) -> std::optional<std::string_view> {
    return bytes.substr(piece.begin, piece.end - piece.begin);
  };
  std::vector<MboxPiece> pieces = scanner.finish();
  PieceWriter writer(read, file, progress, out, bytes.size(), pieces.size());
  writer.write(pieces);
  return writer.finish();
}

ImportCount write_mbox_file(const fs::path& path, const std::string& file, const ProgressFn& progress,
                            JsonTextWriter& out) {
  // One pass: each chunk read hands on the messages it closes, and those are parsed where
  // they lie in the chunk. Only one chunk's pieces and one message are held at a time.
  ReadOnlyFile source(path);
  if (!source.is_open()) return {0, ImportProblem{"unreadable", std::strerror(errno)}, std::nullopt};
  const std::optional<uint64_t> size = source.size();
  if (!size) return {0, ImportProblem{"unreadable", std::strerror(errno)}, std::nullopt};
  std::string chunk(kReadChunk, '\0');
  uint64_t chunk_start = 0;
  std::size_t chunk_size = 0;  // the bytes of the file at chunk_start held in `chunk`
  auto read = [&](const MboxPiece& piece, std::string& into) -> std::optional<std::string_view> {
    // Most messages lie whole in the chunk just scanned; only those across chunks are read again.
    if (piece.begin >= chunk_start && piece.end <= chunk_start + chunk_size)
      return std::string_view(chunk.data() + (piece.begin - chunk_start), piece.end - piece.begin);
    into.resize(piece.end - piece.begin);
    errno = 0;
    if (!source.read_at(piece.begin, into)) return std::nullopt;
    return into;
  };
  PieceWriter writer(read, file, progress, out, *size);
  MboxScanner scanner;
  uint64_t length = 0;
  for (;;) {
    ssize_t n = source.read_next(chunk.data(), chunk.size());
    if (n < 0) return {0, ImportProblem{"unreadable", std::strerror(errno)}, std::nullopt};
    if (n == 0) break;
    chunk_start = length;
    chunk_size = static_cast<std::size_t>(n);
    scanner.feed(std::string_view(chunk.data(), chunk_size));
    length += chunk_size;
    if (!writer.write(scanner.take_closed())) return writer.finish();
  }
  if (length == 0) return {0, ImportProblem{"empty", ""}, std::nullopt};
  writer.write(scanner.finish());
  return writer.finish();
}

ImportCount write_eml(std::string bytes, JsonTextWriter& out) {
  ImportCount count;
  if (bytes.empty()) {
    count.problem = ImportProblem{"empty", ""};
    return count;
  }
  count.total = 1;
  auto parsed = parse_mime_message(bytes, PartData::Base64);
  bytes = std::string();  // the parsed form is all that is needed from here on
  if (const ParseFailure* failure = std::get_if<ParseFailure>(&parsed)) {
    if (*failure == ParseFailure::Empty) count.problem = ImportProblem{"empty", ""};
    else count.problem = ImportProblem{"not-a-message", parse_error_text(*failure)};
    return count;
  }
  const ParsedMessage& m = std::get<ParsedMessage>(parsed);
  if (!message_has_content(m)) {
    count.problem = ImportProblem{"not-a-message", "no tiene ni encabezados ni cuerpo"};
    return count;
  }
  write_imported_message(out, m);
  count.kept = 1;
  return count;
}

namespace {

FileMessages as_tree(const std::string& elements, ImportCount count) {
  FileMessages result;
  result.messages = Json::parse("[" + elements + "]");
  result.problem = std::move(count.problem);
  result.total = count.total;
  return result;
}

}  // namespace

FileMessages import_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress) {
  std::string elements;
  JsonTextWriter out(elements);
  ImportCount count = write_mbox(bytes, file, progress, out);
  return as_tree(elements, std::move(count));
}

FileMessages import_eml(std::string_view bytes) {
  std::string elements;
  JsonTextWriter out(elements);
  ImportCount count = write_eml(std::string(bytes), out);
  return as_tree(elements, std::move(count));
}

void write_file_import(const fs::path& path, const ProgressFn& progress, JsonTextWriter& out) {
  const std::string file = path_text(path.filename());
  out.raw("{");
  out.key("file");
  out.text(file);
  out.field("messages");
  out.raw("[");
  const std::size_t messages_start = out.mark();
  ImportCount count = write_messages(path, file, progress, out);
  // A file with a problem brings no messages: those already handed on stay in the text,
  // and the problem after them voids them for the reader.
  if (count.problem) out.truncate(messages_start);
  else if (count.kept % kProgressEvery != 0) progress(count.kept, count.total);
  out.raw("]");
  out.field("problem");
  write_problem(out, count.problem);
  out.raw("}");
}

JsonText import_paths(const std::vector<fs::path>& paths, const std::function<void(const Json&)>& tell,
                      const std::function<bool()>& stop) {
  JsonText reply;
  JsonTextWriter out(reply.text);
  write_import_paths(paths, tell, stop, out);
  return reply;
}

void import_paths_in_pieces(const std::vector<fs::path>& paths, const std::function<void(const Json&)>& tell,
                            const std::function<bool()>& stop, const TextPieces& hand_on, std::size_t piece_bytes) {
  std::string text;
  JsonTextWriter out(text);
  out.hand_on_to(hand_on, piece_bytes);
  try {
    write_import_paths(paths, tell, stop, out);
  } catch (const ImportStopped&) {
    // Stopped before anything went: the answer is still the empty list.
    if (!out.truncate(0)) throw;
    out.raw("[]");
  }
  out.hand_on_rest();
}

void write_import_paths(const std::vector<fs::path>& paths, const std::function<void(const Json&)>& tell,
                        const std::function<bool()>& stop, JsonTextWriter& out) {
  const auto check_stop = [&] {
    if (stop && stop()) throw ImportStopped{};
  };
  out.raw("[");
  const std::size_t files = paths.size();
  for (std::size_t i = 0; i < files; ++i) {
    const std::string file = path_text(paths[i].filename());
    ProgressFn progress = [&](std::size_t read, std::optional<std::size_t> total) {
      check_stop();
      Json payload = Json::object();
      payload["file"] = json_text(file);
      payload["read"] = read;
      payload["total"] = total ? Json(*total) : Json(nullptr);
      payload["fileIndex"] = i + 1;
      payload["files"] = files;
      try {
        tell(payload);
      } catch (...) {
        // A window that cannot take the event does not stop the import.
      }
    };
    check_stop();
    if (i > 0) out.raw(",");
    write_file_import(paths[i], progress, out);
  }
  check_stop();  // a cancel after the last progress event still comes before the answer
  out.raw("]");
}

}  // namespace pelmora::mail
