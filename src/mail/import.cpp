/*
 * Turns picked mail files into JSON, one object of file, messages and problem per path. Control
 * runs from the file picker through import_paths, which wraps progress as window events, to
 * import_file, which picks a reader by extension and checks the file before reading it. Mbox bytes
 * are first cut into offset ranges, then each piece is copied out, parsed and serialized in turn;
 * EML bytes go straight to the parser, and PST hands over the path. Problems found on the way
 * travel inside the object, so a file that cannot be imported does not stop the ones after it.
 */
#include "mail/import.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "command_error.h"
#include "mail/parser.h"
#include "mail/pst_import.h"
#include "safe_file_name.h"

namespace pelmora::mail {

namespace fs = std::filesystem;

namespace {

Json problem_json(const ImportProblem& problem) {
  Json j = Json::object();
  j["code"] = problem.code;
  j["detail"] = json_text(problem.detail);
  return j;
}

// A problem wins over messages: when one is set the messages argument is discarded, so the object
// never carries both.
Json file_import_json(const std::string& file, Json messages, const std::optional<ImportProblem>& problem) {
  Json j = Json::object();
  j["file"] = json_text(file);
  j["messages"] = problem ? Json::array() : std::move(messages);
  j["problem"] = problem ? problem_json(*problem) : Json(nullptr);
  return j;
}

Json attachment_list(const std::vector<ParsedPart>& parts) {
  Json list = Json::array();
  for (const AttachmentData& a : to_import_attachments(parts)) list.push_back(serialize_attachment_data(a));
  return list;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix.
bool ends_with(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool starts_with_from(std::string_view line) { return line.size() >= 5 && line.substr(0, 5) == "From "; }

}  // namespace

// The folder, pgp and signature keys are left out when there is no value, while the keys above
// them are set for every message.
Json imported_message_json(const ParsedMessage& m, const std::optional<std::string>& folder) {
  Json j = Json::object();
  j["messageId"] = json_optional_text(m.message_id);
  j["subject"] = json_text(m.subject);
  j["from"] = serialize_address_list(m.from);
  j["to"] = serialize_address_list(m.to);
  j["cc"] = serialize_address_list(m.cc);
  j["bcc"] = serialize_address_list(m.bcc);
  j["replyTo"] = serialize_address_list(m.reply_to);
  j["date"] = json_optional_text(m.date);
  j["text"] = json_optional_text(m.text);
  j["html"] = json_optional_text(m.html);
  j["preview"] = json_text(m.preview);
  j["attachments"] = attachment_list(m.attachments);
  j["inline"] = attachment_list(m.inline_parts);
  if (folder) j["folder"] = json_text(*folder);
  if (m.pgp) j["pgp"] = serialize_pgp_block(*m.pgp);
  if (m.signature) j["signature"] = serialize_signature(*m.signature);
  return j;
}

namespace {

// One message of an mbox file: its byte range and the ">" bytes of quoted "From " lines
// to leave out. Kept as offsets so the file is never copied whole.
struct MboxPiece {
  // Half-open range; the dropped offsets count from the start of the whole file, not of the piece,
  // and stay in ascending order as piece_bytes needs.
  std::size_t begin = 0, end = 0;
  std::vector<std::size_t> dropped;
};

// Walks the lines once. A "From " line opens a piece that begins after it, so separators belong to
// no piece. For "From a\nHi\n>From b\n" the separator takes bytes 0 to 6, and the single piece is
// 7 to 18 with offset 10 dropped.
std::vector<MboxPiece> mbox_pieces(std::string_view bytes) {
  std::vector<MboxPiece> pieces;
  bool open = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    // The LF belongs to its line, and a last line without one runs to the end of the buffer, so
    // each turn of the loop moves forward.
    std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    std::string_view line = bytes.substr(start, end - start);
    if (starts_with_from(line)) {
      pieces.push_back({end, end, {}});
      open = true;
    } else {
      // Text ahead of the first separator becomes a piece of its own, so a file with no "From "
      // line is read as one message.
      if (!open) {
        pieces.push_back({start, start, {}});
        open = true;
      }
      // Only a single ">" directly before "From " matches; a ">>From " line is kept as it stands.
      if (line.size() >= 6 && line[0] == '>' && starts_with_from(line.substr(1))) pieces.back().dropped.push_back(start);
      pieces.back().end = end;
    }
    start = end;
  }
  // Two separators in a row leave an empty range, which must not count as a candidate in the
  // total.
  std::erase_if(pieces, [](const MboxPiece& p) { return p.begin == p.end; });
  return pieces;
}

// Copies the stretches between dropped offsets and steps over one byte at each. With range 7 to 18
// and offset 10 dropped it joins 7 to 10 and 11 to 18, giving "Hi\nFrom b\n".
std::string piece_bytes(std::string_view bytes, const MboxPiece& piece) {
  std::string out;
  out.reserve(piece.end - piece.begin);
  std::size_t at = piece.begin;
  for (std::size_t drop : piece.dropped) {
    out.append(bytes.substr(at, drop - at));
    at = drop + 1;
  }
  out.append(bytes.substr(at, piece.end - at));
  return out;
}

}  // namespace

// Holds copies of all the pieces at once, whereas import_mbox walks the same pieces one at a time.
std::vector<std::string> split_mbox(std::string_view bytes) {
  std::vector<std::string> out;
  for (const MboxPiece& piece : mbox_pieces(bytes)) out.push_back(piece_bytes(bytes, piece));
  return out;
}

// Pieces that fail to parse or have no content are skipped without a report, so the kept count may
// end below the total.
FileMessages import_mbox(std::string_view bytes, const std::string& file, const ProgressFn& progress) {
  const std::vector<MboxPiece> pieces = mbox_pieces(bytes);
  FileMessages out;
  out.total = pieces.size();
  std::size_t kept = 0;
  for (const MboxPiece& piece : pieces) {
    auto parsed = parse_mime_message(piece_bytes(bytes, piece));
    if (const ParsedMessage* m = std::get_if<ParsedMessage>(&parsed); m && message_has_content(*m)) {
      // The record is dropped as soon as its JSON exists: only one form is held at a time.
      out.messages.push_back(imported_message_json(*m));
      ++kept;
      if (kept % kProgressEvery == 0) progress(kept, out.total);
    }
  }
  // Input without pieces ends here too, since nothing was kept.
  if (kept == 0) out.problem = ImportProblem{"not-a-message", file};
  return out;
}

// With a single candidate the parser's reason can be reported, which the mbox path does not do.
FileMessages import_eml(std::string_view bytes) {
  FileMessages out;
  out.total = 1;
  auto parsed = parse_mime_message(bytes);
  if (const ParseFailure* failure = std::get_if<ParseFailure>(&parsed)) {
    if (*failure == ParseFailure::Empty)
      out.problem = ImportProblem{"empty", ""};
    else
      out.problem = ImportProblem{"not-a-message", parse_error_text(*failure)};
    return out;
  }
  const ParsedMessage& m = std::get<ParsedMessage>(parsed);
  if (!message_has_content(m)) {
    out.problem = ImportProblem{"not-a-message", "no tiene ni encabezados ni cuerpo"};
    return out;
  }
  out.messages.push_back(imported_message_json(m));
  return out;
}

// The extension is judged first, so an unknown format is answered without touching the disk; type
// and size are checked before any content is read.
Json import_file(const fs::path& path, const ProgressFn& progress) {
  const std::string file = path_text(path.filename());
  std::string lower = file;
  // The unsigned char parameter matters: passing a negative char to tolower is undefined.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  enum class Format { Mbox, Eml, Pst } format;
  if (ends_with(lower, ".mbox"))
    format = Format::Mbox;
  else if (ends_with(lower, ".eml"))
    format = Format::Eml;
  else if (ends_with(lower, ".pst"))
    format = Format::Pst;
  else
    return file_import_json(file, {}, ImportProblem{"unknown-format", file});

  std::error_code ec;
  // The error_code overloads report failure instead of throwing, so it can become an "unreadable"
  // problem. Links are followed, so a link to a regular file passes.
  fs::file_status status = fs::status(path, ec);
  if (ec) return file_import_json(file, {}, ImportProblem{"unreadable", ec.message()});
  if (!fs::is_regular_file(status)) return file_import_json(file, {}, ImportProblem{"unreadable", file + " no es un archivo"});
  uint64_t size = fs::file_size(path, ec);
  if (ec) return file_import_json(file, {}, ImportProblem{"unreadable", ec.message()});
  // The limit itself is accepted and one byte more is refused. The number in the text is written
  // by hand and has to follow kImportMaxBytes.
  if (size > kImportMaxBytes)
    return file_import_json(file, {}, ImportProblem{"too-big", std::to_string(size) + " > 268435456 bytes"});

  FileMessages result;
  std::optional<std::size_t> total;
  if (format == Format::Pst) {
    // The PST reader reports only a count, so its progress carries no total.
    PstImport pst = import_pst(path, file, [&](std::size_t read) {
      if (read % kProgressEvery == 0) progress(read, std::nullopt);
    });
    result.messages = std::move(pst.messages);
    result.problem = std::move(pst.problem);
  } else {
    std::string bytes;
    try {
      bytes = read_file_bytes(path);
    } catch (const CommandError& e) {
      return file_import_json(file, {}, ImportProblem{"unreadable", e.what()});
    }
    if (bytes.empty()) return file_import_json(file, {}, ImportProblem{"empty", ""});
    result = format == Format::Eml ? import_eml(bytes) : import_mbox(bytes, file, progress);
    total = result.total;
  }
  if (!result.problem) {
    // Sends the closing progress unless the last multiple already did: 450 kept messages were
    // reported at 200 and 400 and get 450 here, while 400 get nothing more.
    std::size_t kept = result.messages.size();
    if (kept % kProgressEvery != 0) progress(kept, total);
  }
  return file_import_json(file, std::move(result.messages), result.problem);
}

// The list keeps the order of the paths, and no paths give an empty array.
Json import_paths(App& app, const std::vector<fs::path>& paths) {
  Json list = Json::array();
  const std::size_t files = paths.size();
  for (std::size_t i = 0; i < files; ++i) {
    const std::string file = path_text(paths[i].filename());
    // Captures the loop's locals by reference, which holds because import_file is called within
    // the same iteration.
    ProgressFn progress = [&](std::size_t read, std::optional<std::size_t> total) {
      Json payload = Json::object();
      payload["file"] = json_text(file);
      payload["read"] = read;
      payload["total"] = total ? Json(*total) : Json(nullptr);
      payload["fileIndex"] = i + 1;
      payload["files"] = files;
      try {
        app.shell.emit_event(kImportProgressEvent, payload);
      } catch (...) {
        // A window that cannot take the event does not stop the import.
      }
    };
    list.push_back(import_file(paths[i], progress));
  }
  return list;
}

Json mail_import_pick(App& app) {
  std::vector<fs::path> paths = app.dialogs.pick_files("Importar correo", {{"Correo", {"mbox", "eml", "pst"}}}, true);
  return import_paths(app, paths);
}

}  // namespace pelmora::mail
