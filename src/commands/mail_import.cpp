#include "commands/mail_import.h"

#include <atomic>

#include "app/command_error.h"
#include "import/import.h"

namespace pelmora::mail {

namespace {
// One import runs at a time behind the modal dialog; a cancel reaches whichever runs.
std::atomic<bool> stop_requested{false};
}  // namespace

void mail_import_pick_pieces(App& app, const TextPieces& hand_on) {
  std::vector<std::filesystem::path> paths =
      app.dialogs.pick_files("Importar correo", {{"Correo", {"mbox", "eml", "pst"}}}, true);
  stop_requested = false;
  try {
    import_paths_in_pieces(
        paths, [&app](const Json& payload) { app.shell.emit_event(kImportProgressEvent, payload); },
        [] { return stop_requested.load(); }, hand_on);
  } catch (const ImportStopped&) {
    // Pieces went already: the failure voids them, and the mailbox stays as it was.
    throw CommandError(kImportStoppedText);
  }
}

JsonText mail_import_pick(App& app) {
  JsonText joined;
  mail_import_pick_pieces(app, [&joined](std::string&& piece) { joined.text += piece; });
  return joined;
}

Json mail_import_cancel() {
  stop_requested = true;
  return nullptr;
}

}  // namespace pelmora::mail
