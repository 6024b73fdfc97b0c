/*
 * Writes messages either as a folder of numbered EML files or as one mbox file. write_export_file
 * picks the form: EML goes through write_emls_staged, which fills a staging folder using
 * write_eml_file, while mbox joins the mbox_entry texts in memory and writes them at once. Names
 * pass through safe_file_name before they become paths. The stop callback may be empty, so it is
 * tested before each call.
 */
#include "files/export_files.h"

#include <cstdio>
#include <filesystem>

#include "files/file_error.h"
#include "files/safe_file_name.h"
#include "import/import_mbox.h"
#include "mime/writer.h"
#include "support/atomic_file.h"
#include "support/failure.h"
#include "support/paths.h"
#include "support/utf8.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

bool is_space_or_control(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

void create_export_folder(const fs::path& folder) {
  try {
    paths::create_private_dirs(folder);  // letters inside are 0600; their folder is ours alone too
  } catch (const SystemFailure& e) {
    throw FileError(e.what());
  }
}

fs::path write_eml_file(const fs::path& folder, const std::string& name, const mail::ExportMessage& message) {
  fs::path target = folder / (safe_file_name(name) + ".eml");
  write_file_atomic(target, mail::build_message(message), 0600);
  return target;
}

std::string mbox_separator_date(const std::string& iso_date) {
  mail::IsoDate d{};
  // An unreadable date keeps the value-initialised d instead of failing the whole export.
  if (auto read = mail::read_iso_date(iso_date)) d = *read;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s %s %02u %02u:%02u:%02u %04lld",
                mail::weekday_name(d.year, d.month, d.day).c_str(), mail::month_name(d.month).c_str(), d.day, d.hour,
                d.minute, d.second, static_cast<long long>(d.year));
  return buffer;
}

std::string mbox_separator_line(const mail::ExportMessage& message) {
  // White space or a control byte in the address would break the line apart for readers.
  std::string sender;
  for (unsigned char c : message.from.email)
    if (!is_space_or_control(c)) sender.push_back(static_cast<char>(c));
  return "From " + sender + " " + mbox_separator_date(message.date) + "\r\n";
}

std::string mbox_entry(const mail::ExportMessage& message) {
  // Repaired here because the entry becomes part of one text file; write_eml_file writes the built
  // bytes as they are.
  std::string text = utf8::repair(mail::build_message(message));
  std::string out = mbox_separator_line(message);
  // The 4 bytes are the CRLF added after the last piece and the one for the closing empty line;
  // the 64th part is room for added ">" marks.
  out.reserve(out.size() + text.size() + text.size() / 64 + 4);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    std::string_view piece(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    // mboxrd: every line of ">" marks before "From " gets one more, so the import's
    // taking one off gives back the line as it was.
    if (mail::from_line_quotes(piece)) out.push_back('>');
    out.append(piece);
    out += "\r\n";
    // The check comes after the append, so text behind the last CRLF is still written and gets a
    // line end.
    if (end == std::string::npos) break;
    start = end + 2;
  }
  out += "\r\n";
  return out;
}

// Number 7 with "Re: a/b" gives "007-Re: a_b"; the number keeps messages with equal subjects
// apart. From 1000 on the number simply grows wider.
std::string numbered_eml_name(std::size_t number, const std::string& subject) {
  std::string cleaned = subject;
  for (char& c : cleaned)
    if (c == '/' || c == '\\') c = '_';
  char digits[32];
  std::snprintf(digits, sizeof digits, "%03zu", number);
  return std::string(digits) + "-" + cleaned;
}

// The numbered files go to a hidden sibling folder first and move in only when all of
// them were written: a failure halfway leaves no part of the export behind.
void write_emls_staged(const fs::path& target, const std::vector<mail::ExportMessage>& messages,
                       const StopAsked& stop) {
  // A sibling such as ".Inbox.partial" next to "Inbox" normally shares its file system, which
  // rename needs.
  fs::path staging = target.parent_path() / ("." + target.filename().string() + ".partial");
  std::error_code ec;
  // Leftovers of an interrupted run would otherwise be moved in with the new files.
  fs::remove_all(staging, ec);
  create_export_folder(staging);
  try {
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (stop && stop()) throw WriteStopped();
      write_eml_file(staging, numbered_eml_name(i + 1, messages[i].subject), messages[i]);
    }
    // The last chance to stop: once files start moving into place, stop is no longer asked.
    if (stop && stop()) throw WriteStopped();
    if (!fs::exists(target)) {
      // With no target yet, a single rename makes the complete folder appear.
      fs::rename(staging, target);
      return;
    }
    // In an existing folder, a file of the same name is replaced and other files stay.
    for (const fs::directory_entry& entry : fs::directory_iterator(staging))
      fs::rename(entry.path(), target / entry.path().filename());
    fs::remove(staging);
  } catch (const fs::filesystem_error& e) {
    fs::remove_all(staging, ec);
    // Keeps only the system's text, without the paths in what(); WriteStopped and FileError take
    // the branch below and pass on unchanged.
    throw FileError(e.code().message());
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
}

fs::path write_export_file(const fs::path& folder, const std::string& name, const std::string& format,
                           const std::vector<mail::ExportMessage>& messages, const StopAsked& stop) {
  // Refused before any folder or file is created.
  if (messages.empty()) throw FileError(kNothingToExport);
  std::string safe = safe_file_name(name);
  if (format == "eml") {
    fs::path target = folder / safe;
    write_emls_staged(target, messages, stop);
    return target;
  }
  if (format == "mbox") {
    fs::path target = folder / (safe + ".mbox");
    std::string file;
    for (const mail::ExportMessage& message : messages) {
      if (stop && stop()) throw WriteStopped();
      file += mbox_entry(message);
    }
    write_file_atomic(target, file, 0600, stop);
    return target;
  }
  throw FileError("formato desconocido: " + format);
}

}  // namespace pelmora
