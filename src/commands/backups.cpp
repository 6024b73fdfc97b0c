/*
 * Writes backups and reads one back for the page. backup_write_to asks for a folder and can be
 * stopped through its job, while backup_write goes to the app's own backups folder without a stop;
 * both end in write_text. backup_read_picked checks type, size and encoding before it answers. A
 * dismissed dialog gives null, not an error.
 */
#include "commands/backups.h"

#include <filesystem>

#include "app/command_error.h"
#include "commands/write_jobs.h"
#include "files/safe_file_name.h"
#include "support/atomic_file.h"
#include "support/utf8.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

// Backups hold the whole mailbox: private wherever they are written.
Json write_text(const fs::path& folder, const std::string& name, const std::string& data, const StopAsked& stop = {}) {
  fs::path target = folder / safe_file_name(name);
  // A stop arrives as WriteStopped and leaves as the fixed kWriteCancelled text, so the caller can
  // tell it from a failed write.
  try {
    write_file_atomic(target, data, 0600, stop);
  } catch (const WriteStopped&) {
    throw CommandError(kWriteCancelled);
  }
  return path_text(target);
}

}  // namespace

Json backup_write_to(App& app, const std::string& name, const std::string& data, const std::string& title,
                     const std::string& job) {
  // Built before the dialog and destroyed on return, so it outlives the write that is given its
  // stop().
  WriteJob write(job);
  std::optional<fs::path> folder = app.dialogs.pick_folder(title);
  if (!folder) return nullptr;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) throw CommandError(ec.message());
  return write_text(*folder, name, data, write.stop());
}

Json backup_dir_path(App& app) { return path_text(backups_dir(app.shell.app_data_dir())); }

Json backup_write(App& app, const std::string& name, const std::string& data) {
  return write_text(backups_dir(app.shell.app_data_dir()), name, data);
}

Json backup_read_picked(App& app, const std::string& title) {
  std::vector<fs::path> picked = app.dialogs.pick_files(title, {{"Respaldo de Pelmora", {"json"}}}, false);
  if (picked.empty()) return nullptr;
  const fs::path& path = picked.front();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) throw CommandError(ec.message());
  // A device or a pipe could go on without end.
  if (!fs::is_regular_file(status)) throw CommandError(path_text(path.filename()) + " no es un archivo");
  // Refused by its size before any of it is read; the read stops at the bound too, should the file grow meanwhile.
  const std::uintmax_t size = fs::file_size(path, ec);
  // A size that cannot be read is let through here, since the bounded read below still applies.
  // Exactly 256 MiB passes this test.
  if (!ec && size > kBackupMaxBytes) throw CommandError(kBackupTooBig);
  std::optional<std::string> read = read_file_bytes_within(path, kBackupMaxBytes);
  if (!read) throw CommandError(kBackupTooBig);
  std::string data = std::move(*read);
  // Invalid text is refused instead of repaired, so the page does not receive an altered backup.
  if (!utf8::is_valid(data)) throw CommandError("stream did not contain valid UTF-8");
  Json out = Json::object();
  out["name"] = path_text(path.filename());
  out["data"] = std::move(data);
  return out;
}

Json file_write_cancel(const std::string& job) {
  cancel_write_job(job);
  return nullptr;
}

}  // namespace pelmora
