#pragma once
// The user's notification state as the page asks for it.
#include "app/app.h"

namespace pelmora {

Json shell_presence(App& app);

}  // namespace pelmora
