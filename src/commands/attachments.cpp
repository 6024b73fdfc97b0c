/*
 * Keeps attachment bytes in a cache folder under the app's data folder and saves copies elsewhere
 * on request. An id and a name lead through attachment_cache_path to the file for writing, reading
 * and opening, so a caller must repeat both. Bytes cross the command boundary as base64, and files
 * are written atomically with mode 0600. Clearing and counting walk the folder's top level and
 * stop at the first error.
 */
#include "commands/attachments.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/command_error.h"
#include "files/safe_file_name.h"
#include "support/atomic_file.h"
#include "support/base64.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void system_failure(const std::error_code& ec) { throw CommandError(ec.message()); }

// The chosen path, with the suggested name's extension added when the user typed
// none; a path that the added extension would land on an existing file stays as chosen.
fs::path with_suggested_extension(const fs::path& chosen, const std::string& suggested) {
  if (chosen.has_extension()) return chosen;
  std::size_t dot = suggested.rfind('.');
  // A name ending in a dot has no extension to lend: "informe." leaves "foto" alone, while
  // "informe.pdf" makes it "foto.pdf".
  if (dot == std::string::npos || dot + 1 == suggested.size()) return chosen;
  fs::path extended = chosen;
  extended += suggested.substr(dot);
  std::error_code ec;
  // The link itself is looked at, so even a dangling one counts as an existing file.
  if (fs::exists(fs::symlink_status(extended, ec))) return chosen;
  return extended;
}

}  // namespace

Json attachment_cache_write(App& app, const std::string& id, const std::string& name, const std::string& data) {
  fs::path path = attachment_cache_path(app.shell.app_data_dir(), id, name);
  std::string bytes = base64::decode(data);
  write_file_atomic(path, bytes, 0600);
  return path_text(path);
}

Json attachment_cache_read(App& app, const std::string& id, const std::string& name) {
  fs::path path = attachment_cache_path(app.shell.app_data_dir(), id, name);
  return base64::encode(read_file_bytes(path));
}

Json attachment_cache_clear(App& app) {
  fs::path dir = attachments_dir(app.shell.app_data_dir());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) system_failure(ec);
  // A failed increment turns the iterator into the end one, so the loop exits without reaching its
  // own check; the test after the loop catches that error.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) system_failure(ec);
    fs::file_status status = it->symlink_status(ec);
    if (ec) system_failure(ec);
    // A link goes itself; whatever it points at is never touched. Folders stay.
    if (fs::is_regular_file(status) || fs::is_symlink(status)) {
      fs::remove(it->path(), ec);
      if (ec) system_failure(ec);
    }
  }
  if (ec) system_failure(ec);
  return nullptr;
}

Json attachment_open(App& app, const std::string& id, const std::string& name) {
  fs::path path = attachment_cache_path(app.shell.app_data_dir(), id, name);
  std::error_code ec;
  // The entry itself is examined, so a link is refused even if it leads to a regular file. A
  // failed lookup gives a status that is not regular, so ec needs no test of its own.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) throw CommandError("missing: el archivo no está en la caché");
  try {
    app.opener.open_path(path);
  } catch (const std::exception& e) {
    throw CommandError(std::string("open: ") + e.what());
  }
  return nullptr;
}

Json attachment_save_as(App& app, const std::string& name, const std::string& data, const std::string& title) {
  std::string bytes = base64::decode(data);
  std::string suggested = safe_file_name(name);
  std::optional<fs::path> chosen = app.dialogs.pick_save(title, suggested, {});
  if (!chosen) return nullptr;
  fs::path target = with_suggested_extension(*chosen, suggested);
  write_file_atomic(target, bytes, 0600);
  // Names the file really written, which may have gained an extension since the dialog.
  return path_text(target);
}

Json attachment_cache_dir(App& app) { return path_text(attachments_dir(app.shell.app_data_dir())); }

Json attachment_cache_stats(App& app) {
  fs::path dir = attachments_dir(app.shell.app_data_dir());
  uint64_t files = 0, bytes = 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) system_failure(ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) system_failure(ec);
    fs::file_status status = it->symlink_status(ec);
    if (ec) system_failure(ec);
    // Links and folders add neither to the count nor to the bytes.
    if (!fs::is_regular_file(status)) continue;
    uint64_t size = it->file_size(ec);
    if (ec) system_failure(ec);
    ++files;
    bytes += size;
  }
  if (ec) system_failure(ec);
  Json out = Json::object();
  out["files"] = files;
  out["bytes"] = bytes;
  return out;
}

}  // namespace pelmora
