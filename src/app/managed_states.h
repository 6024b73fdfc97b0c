#pragma once
// The states that outlive a command, registered once at start-up.
#include "commands/event_notices.h"
#include "commands/imap_sessions.h"
#include "commands/notices.h"
#include "commands/pop3_sessions.h"
#include "commands/updates.h"
#include "commands/windows.h"
#include "mail/imap/idle.h"

namespace pelmora {

struct ManagedStates {
  mail::Watchers watchers;
  ShellState shell;
  NotifyState notify;
  EventNotifyState event_notify;
  UpdateState updates;
  mail::Pop3Sessions pop3_sessions;
  mail::ImapSessions imap_sessions;
};

}  // namespace pelmora
