#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace pelmora {

// `job` names the write for file_write_cancel (empty: it cannot be stopped).
Json backup_write_to(App& app, const std::string& name, const std::string& data, const std::string& title,
                     const std::string& job = "");
Json backup_dir_path(App& app);
Json backup_write(App& app, const std::string& name, const std::string& data);
// The picked backup as text. A backup is read whole, and then held twice over on its way
// to the page: it may weigh no more than an imported file.
inline constexpr std::size_t kBackupMaxBytes = 256u * 1024 * 1024;
inline constexpr const char* kBackupTooBig =
    "too-big: el respaldo pesa más que el tope de 256 MB, que es lo que se puede leer de una vez";
Json backup_read_picked(App& app, const std::string& title);
// Stops the backup or export write running under `job`; it then fails with kWriteCancelled.
Json file_write_cancel(const std::string& job);
inline constexpr const char* kWriteCancelled = "cancelado";

}  // namespace pelmora
