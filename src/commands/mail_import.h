#pragma once
// The import command: picked mbox, EML and PST files into one FileImport each.
#include "app/app.h"

namespace pelmora::mail {

JsonText mail_import_pick(App& app);
// Asks a running import to stop at its next progress point; it then answers no files.
Json mail_import_cancel();

}  // namespace pelmora::mail
