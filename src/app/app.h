#pragma once
// The application handle handed to command bodies: the platform services behind
// interfaces (GTK/libsecret in the program, fakes in tests) and the managed states.
#include "desktop/services.h"
#include "support/clock.h"
#include "support/json.h"
#include "support/keyring.h"

namespace pelmora {

class Watchers;
class ShellState;
struct NotifyState;
struct EventNotifyState;

struct ManagedStates;

struct App {
  Shell& shell;
  Dialogs& dialogs;
  Opener& opener;
  Keyring& keyring;
  Clock& clock;
  ManagedStates& states;
};

}  // namespace pelmora
