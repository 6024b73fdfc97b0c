#pragma once
// The import command: picked mbox, EML and PST files into one FileImport each.
#include "app/app.h"

namespace pelmora::mail {

JsonText mail_import_pick(App& app);

}  // namespace pelmora::mail
