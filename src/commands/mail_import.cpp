#include "commands/mail_import.h"

#include <atomic>

#include "import/import.h"

namespace pelmora::mail {

namespace {
// One import runs at a time behind the modal dialog; a cancel reaches whichever runs.
std::atomic<bool> stop_requested{false};
}  // namespace

JsonText mail_import_pick(App& app) {
  std::vector<std::filesystem::path> paths =
      app.dialogs.pick_files("Importar correo", {{"Correo", {"mbox", "eml", "pst"}}}, true);
  stop_requested = false;
  try {
    return import_paths(
        paths, [&app](const Json& payload) { app.shell.emit_event(kImportProgressEvent, payload); },
        [] { return stop_requested.load(); });
  } catch (const ImportStopped&) {
    // Nothing was handed over yet: the mailbox stays as it was.
    return JsonText{"[]"};
  }
}

Json mail_import_cancel() {
  stop_requested = true;
  return nullptr;
}

}  // namespace pelmora::mail
