#pragma once
// The import command: picked mbox, EML and PST files into one FileImport each.
#include "app/app.h"

namespace pelmora::mail {

// The failure of an import stopped after part of its answer went.
inline constexpr const char* kImportStoppedText = "cancelled: la importación se detuvo";

// The answer handed on in pieces as the files are read. A cancel answers no files, or,
// once pieces went, fails with kImportStoppedText.
void mail_import_pick_pieces(App& app, const TextPieces& hand_on);
// The same answer joined.
JsonText mail_import_pick(App& app);
// Asks a running import to stop at its next progress point; it then answers no files.
Json mail_import_cancel();

}  // namespace pelmora::mail
