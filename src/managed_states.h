#pragma once
// The four states that outlive a command, registered once at start-up.
#include "event_notify.h"
#include "mail/idle.h"
#include "notify_host.h"
#include "window_shell.h"

namespace pelmora {

struct ManagedStates {
  mail::Watchers watchers;
  ShellState shell;
  NotifyState notify;
  EventNotifyState event_notify;
};

}  // namespace pelmora
