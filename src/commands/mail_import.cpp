#include "commands/mail_import.h"

#include "import/import.h"

namespace pelmora::mail {

JsonText mail_import_pick(App& app) {
  std::vector<std::filesystem::path> paths =
      app.dialogs.pick_files("Importar correo", {{"Correo", {"mbox", "eml", "pst"}}}, true);
  return import_paths(paths, [&app](const Json& payload) { app.shell.emit_event(kImportProgressEvent, payload); });
}

}  // namespace pelmora::mail
