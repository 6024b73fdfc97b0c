/*
 * Reads and writes the lock record in the app data directory; a read that finds none answers null.
 */
#include "commands/lock.h"

#include "files/lock_file.h"

namespace pelmora {

Json lock_read(App& app) {
  std::optional<std::string> record = read_lock(app.shell.app_data_dir());
  return record ? Json(*record) : Json(nullptr);
}

Json lock_write(App& app, const std::optional<std::string>& record) {
  write_lock(app.shell.app_data_dir(), record);
  return nullptr;
}

}  // namespace pelmora
