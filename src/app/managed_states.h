#pragma once
// The four states that outlive a command, registered once at start-up.
#include "desktop/event_notify.h"
#include "mail/imap/idle.h"
#include "desktop/notify_host.h"
#include "desktop/window_shell.h"

namespace pelmora {

struct ManagedStates {
  mail::Watchers watchers;
  ShellState shell;
  NotifyState notify;
  EventNotifyState event_notify;
};

}  // namespace pelmora
