/*
 * Starts and stops the mailbox watchers held in the app's managed states, by account id. Starting
 * resolves the credential first, so a failing reference ends the command before a watcher is
 * started.
 */
#include "commands/mail_watch.h"

#include <system_error>

#include "app/command_error.h"
#include "app/managed_states.h"
#include "commands/mail_session.h"
#include "mail/imap/idle.h"

namespace pelmora::mail {

namespace {

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

Json mail_watch_start(App& app, const std::string& account_id, const MailServerArgs& m) {
  if (blank(m.reference)) throw CommandError("config: el buzón no tiene credencial guardada");
  ImapCredential credential;
  try {
    credential = imap_credential(app, m.reference);
  } catch (const MailError& e) {
    fail_with(e);
  }
  WatchTarget target{account_id, m.server,
                     m.username, std::move(credential),
                     nullptr,    [&app](const Json& payload) { app.shell.emit_event("mail://watch", payload); }};
  if (is_oauth_reference(m.reference)) {
    // Only OAuth references get a refresh callback. It copies the reference, because m belongs to
    // the caller and may be gone when it runs; app is captured by reference and must outlive the
    // watcher.
    target.refresh = [&app, reference = m.reference] { return imap_credential(app, reference); };
  }
  try {
    start_watcher(app.states.watchers, std::move(target));
  } catch (const std::system_error& e) {
    throw CommandError(std::string("no se pudo iniciar el vigilante: ") + e.what());
  }
  return nullptr;
}

Json mail_watch_stop(App& app, const std::string& account_id) { return app.states.watchers.stop(account_id); }

}  // namespace pelmora::mail
