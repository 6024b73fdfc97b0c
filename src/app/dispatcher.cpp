/*
 * Finds a command by name, checks that the calling window may use it, reads its arguments and
 * turns its result or exception into the reply. The table pairs a name with its kind, an optional
 * grant and a small function that reads the arguments through Args and calls the body.
 * Dispatcher::dispatch goes from find_command to command_refusal and then to run_command, at once
 * for Sync commands and in a spawned task for Async ones. Commands that answer in pieces go
 * through run_command_pieces, and run_command joins their pieces into one text.
 */
#include "app/dispatcher.h"

#include <array>

#include "commands/attachments.h"
#include "commands/backups.h"
#include "commands/calendar.h"
#include "commands/event_notices.h"
#include "commands/export.h"
#include "commands/lock.h"
#include "commands/mail_accounts.h"
#include "commands/mail_credentials.h"
#include "commands/mail_imap.h"
#include "commands/mail_import.h"
#include "commands/mail_oauth.h"
#include "commands/mail_pop3.h"
#include "commands/mail_session.h"
#include "commands/mail_smtp.h"
#include "commands/mail_watch.h"
#include "commands/notices.h"
#include "commands/pgp.h"
#include "commands/presence.h"
#include "commands/scan.h"
#include "commands/updates.h"
#include "commands/windows.h"
#include "config/permissions.h"

namespace pelmora {

namespace {

using mail::MailServerArgs;
using K = CommandKind;

// Takes the whole argument object and no key, because the mail commands share one set of server
// fields. A failure in any of them stops the command before its body is called.
MailServerArgs M(const Args& a) { return mail::read_mail_server_args(a); }
mail::ExportMessage message(const Args& a, const char* key) {
  return a.record<mail::ExportMessage>(key, mail::deserialize_export_message);
}
// The key is fixed, so the export commands agree on it. An empty array gives an empty list, while
// a missing or null one is refused.
std::vector<mail::ExportMessage> messages(const Args& a) {
  return a.record_list<mail::ExportMessage>("messages", mail::deserialize_export_message);
}

// Arguments are read one statement at a time: the first bad one names itself.
constexpr std::array<CommandSpec, 77> kCommands{{
    // Window shell, tray and lock
    {"app_close_behavior_set", K::Sync, false,
     [](App& app, const Args& a) { auto behavior = a.text("behavior"); return app_close_behavior_set(app, behavior); }},
    {"app_tray_labels_set", K::Sync, false,
     [](App& app, const Args& a) {
       // If show is missing and compose is a number, the page hears about show alone. Swapping
       // these lines changes which error it sees.
       auto show = a.text("show");
       auto compose = a.text("compose");
       auto quit = a.text("quit");
       return app_tray_labels_set(app, show, compose, quit);
     }},
    {"app_page_language_set", K::Sync, false,
     [](App& app, const Args& a) { auto language = a.text("language"); return app_page_language_set(app, language); }},
    {"app_tray_status_set", K::Sync, false,
     [](App& app, const Args& a) {
       // All three are read before the body is called, so a bad tooltip can't leave the tray with
       // a new count and an old text.
       auto unread = a.u32("unread");
       auto tooltip = a.text("tooltip");
       auto status = a.text("status");
       return app_tray_status_set(app, unread, tooltip, status);
     }},
    {"lock_read", K::Sync, false, [](App& app, const Args&) { return lock_read(app); }},
    {"lock_write", K::Sync, false,
     [](App& app, const Args& a) { auto record = a.optional_text("record"); return lock_write(app, record); }},

    // Updates
    // The updater is the main window's alone: no other window asks the release host or
    // touches the one pending update.
    {"update_check", K::Async, false, "updater:check", [](App& app, const Args&) { return update_check(app); }},
    {"update_download", K::Async, false, "updater:download",
     [](App& app, const Args& a) { auto version = a.text("version"); return update_download(app, version); }},
    {"update_install", K::Async, false, "updater:install",
     [](App& app, const Args& a) { auto version = a.text("version"); return update_install(app, version); }},
    {"update_close", K::Sync, false, "updater:check", [](App& app, const Args&) { return update_close(app); }},

    // Attachment cache and backups
    {"attachment_cache_write", K::Sync, false,
     [](App& app, const Args& a) {
       // The same three keys name and fill a cache entry; reading and opening take just id and
       // name, so the page must send the same pair to find it again.
       auto id = a.text("id");
       auto name = a.text("name");
       auto data = a.text("data");
       return attachment_cache_write(app, id, name, data);
     }},
    {"attachment_cache_read", K::Sync, false,
     [](App& app, const Args& a) {
       auto id = a.text("id");
       auto name = a.text("name");
       return attachment_cache_read(app, id, name);
     }},
    {"attachment_cache_clear", K::Sync, false, [](App& app, const Args&) { return attachment_cache_clear(app); }},
    {"attachment_open", K::Sync, false,
     [](App& app, const Args& a) {
       auto id = a.text("id");
       auto name = a.text("name");
       return attachment_open(app, id, name);
     }},
    {"attachment_save_as", K::Sync, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto data = a.text("data");
       auto title = a.text("title");
       return attachment_save_as(app, name, data, title);
     }},
    // Long writes run off the main loop so that their cancel can reach them.
    {"backup_write_to", K::Async, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto data = a.text("data");
       auto title = a.text("title");
       // A page may leave the job out: absent or null becomes an empty text. A number is still
       // refused, because the value is checked once it is present.
       auto job = a.optional_text("job").value_or("");
       return backup_write_to(app, name, data, title, job);
     }},
    {"file_write_cancel", K::Sync, false,
     [](App&, const Args& a) { auto job = a.text("job"); return file_write_cancel(job); }},
    {"backup_dir_path", K::Sync, false, [](App& app, const Args&) { return backup_dir_path(app); }},
    {"attachment_cache_dir", K::Sync, false, [](App& app, const Args&) { return attachment_cache_dir(app); }},
    {"attachment_cache_stats", K::Sync, false, [](App& app, const Args&) { return attachment_cache_stats(app); }},
    {"backup_write", K::Sync, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto data = a.text("data");
       return backup_write(app, name, data);
     }},
    {"backup_read_picked", K::Sync, false,
     [](App& app, const Args& a) { auto title = a.text("title"); return backup_read_picked(app, title); }},

    // Export and import
    {"mail_export_write", K::Sync, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto format = a.text("format");
       // The whole list is converted before the export starts, so one unreadable message refuses
       // the command and no file is begun for the others.
       auto list = messages(a);
       return mail_export_write(app, name, format, list);
     }},
    {"mail_export_write_to", K::Async, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto format = a.text("format");
       auto list = messages(a);
       auto title = a.text("title");
       auto job = a.optional_text("job").value_or("");
       return mail_export_write_to(app, name, format, list, title, job);
     }},
    {"mail_export_eml_to", K::Sync, false,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       // The key is the singular message here, and it must hold one record; an array under
       // messages isn't looked at.
       auto one = message(a, "message");
       auto title = a.text("title");
       return mail_export_eml_to(app, name, one, title);
     }},
    {"mail_export_emls_to", K::Async, false,
     [](App& app, const Args& a) {
       // The page gives no name or format for this command, unlike the other list exports.
       auto list = messages(a);
       auto title = a.text("title");
       auto job = a.optional_text("job").value_or("");
       return mail_export_emls_to(app, list, title, job);
     }},
    {"mail_export_dir_path", K::Sync, false, [](App& app, const Args&) { return mail_export_dir_path(app); }},
    {"mail_import_pick", K::Async, false,
     [](App& app, const Args&, const TextPieces& hand_on) { mail::mail_import_pick_pieces(app, hand_on); }},
    {"mail_import_cancel", K::Sync, false, [](App&, const Args&) { return mail::mail_import_cancel(); }},

    // Scanning and PGP
    {"scan_engines", K::Sync, false, [](App& app, const Args&) { return scan_engines(app); }},
    {"scan_attachment", K::Sync, true,
     [](App& app, const Args& a) {
       auto name = a.text("name");
       auto data = a.text("data");
       // Required, with no default: a page that forgets it gets an error, and nothing is decided
       // for it about a remote scan.
       auto remote = a.boolean("remote");
       // Left as an optional, so the body can tell a missing address from an empty one.
       auto api_url = a.optional_text("apiUrl");
       return scan_attachment(app, name, data, remote, api_url);
     }},
    {"scan_api_key_save", K::Sync, true,
     [](App& app, const Args& a) { auto secret = a.text("secret"); return scan_api_key_save(app, secret); }},
    {"scan_api_key_has", K::Sync, true, [](App& app, const Args&) { return scan_api_key_has(app); }},
    {"scan_api_key_delete", K::Sync, true, [](App& app, const Args&) { return scan_api_key_delete(app); }},
    {"pgp_keys", K::Sync, true, [](App& app, const Args&) { return mail::pgp_keys(app); }},
    {"pgp_key_import", K::Sync, true,
     [](App& app, const Args& a) { auto armored = a.text("armored"); return mail::pgp_key_import(app, armored); }},
    {"pgp_key_forget", K::Sync, true,
     [](App& app, const Args& a) { auto fpr = a.text("fingerprint"); return mail::pgp_key_forget(app, fpr); }},
    {"pgp_verify", K::Sync, true,
     [](App& app, const Args& a) {
       auto armored = a.text("armored");
       // Absent means the page sent no separate signature, and the body receives that as none
       // instead of as empty text.
       auto detached = a.optional_text("detached");
       return mail::pgp_verify(app, armored, detached);
     }},

    // IMAP
    {"mail_imap_folders", K::Async, false, [](App& app, const Args& a) { auto m = M(a); return mail::mail_imap_folders(app, m); }},
    {"mail_imap_sync", K::Async, false,
     [](App& app, const Args& a, const TextPieces& hand_on) {
       // This form returns nothing: the answer leaves through hand_on while the body runs, so it
       // need not be held as one text here. The arguments are still all read first, so a bad one
       // fails before any piece has gone out.
       auto m = M(a);
       auto cursors = a.record_list<mail::FolderCursor>("cursors", mail::read_folder_cursor);
       // Both lists are required even when there is nothing to put in them: the page sends an
       // empty array, since a missing or null one is an error.
       auto skip = a.text_list("skip");
       auto only = a.text_list("only");
       auto probe = a.boolean("probeInbox");
       mail::mail_imap_sync_pieces(app, m, cursors, skip, only, probe, hand_on);
     }},
    {"mail_imap_older", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       // A message uid in IMAP is a 32-bit number, so it is read as u32 here and in the commands
       // below; the limit is an ordinary count and may be wider.
       auto before = a.u32("before");
       auto limit = a.u64("limit");
       return mail::mail_imap_older(app, m, folder, before, limit);
     }},
    {"mail_imap_store", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       // An empty list passes this reader and reaches the body as it is. One bad uid refuses the
       // whole call, so no part of the list is acted on.
       auto uids = a.u32_list("uids");
       auto flags = a.text_list("flags");
       auto add = a.boolean("add");
       return mail::mail_imap_store(app, m, folder, uids, flags, add);
     }},
    {"mail_imap_move", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       // Both folder names come from the page. The archive command below takes only the source
       // folder, so its body has to settle the destination.
       auto from = a.text("from");
       auto to = a.text("to");
       auto uids = a.u32_list("uids");
       return mail::mail_imap_move(app, m, from, to, uids);
     }},
    {"mail_imap_archive", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       auto uids = a.u32_list("uids");
       return mail::mail_imap_archive(app, m, folder, uids);
     }},
    {"mail_imap_remove", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       auto uids = a.u32_list("uids");
       return mail::mail_imap_remove(app, m, folder, uids);
     }},
    {"mail_imap_append", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       // The message arrives here already written out as text. The next command takes the same
       // record as the export commands instead, so use that one when the page holds fields and not
       // bytes.
       auto raw = a.text("raw");
       auto flags = a.text_list("flags");
       return mail::mail_imap_append(app, m, folder, raw, flags);
     }},
    {"mail_imap_append_message", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       auto one = message(a, "message");
       auto flags = a.text_list("flags");
       return mail::mail_imap_append_message(app, m, folder, one, flags);
     }},
    {"mail_imap_attachment", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       auto uid = a.u32("uid");
       // Picks one attachment within the message that folder and uid name. Only the number's type
       // is checked here; whether the message has such an attachment is for the body to find out.
       auto index = a.u64("index");
       return mail::mail_imap_attachment(app, m, folder, uid, index);
     }},
    {"mail_imap_inline", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto folder = a.text("folder");
       auto uid = a.u32("uid");
       return mail::mail_imap_inline(app, m, folder, uid);
     }},

    // POP3, SMTP, account checks, credentials, OAuth, IDLE
    {"mail_pop3_sync", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       // POP3 messages are known by 64-bit numbers, unlike the 32-bit uids of the IMAP commands,
       // so u32_list would not fit. On a first sync the page sends an empty array.
       auto known = a.u64_list("known");
       return mail::mail_pop3_sync(app, m, known);
     }},
    {"mail_pop3_forget", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto uids = a.u64_list("uids");
       return mail::mail_pop3_forget(app, m, uids);
     }},
    {"mail_send", K::Async, false,
     [](App& app, const Args& a) {
       auto m = M(a);
       auto one = message(a, "message");
       return mail::mail_send(app, m, one);
     }},
    {"mail_account_check", K::Async, false,
     [](App& app, const Args& a) {
       auto protocol = a.text("protocol");
       // The protocol is read before the server fields, so a call that lacks both complains about
       // the protocol.
       auto m = M(a);
       return mail::mail_account_check(app, protocol, m);
     }},
    {"mail_account_test", K::Async, false,
     [](App& app, const Args& a) {
       auto protocol = a.text("protocol");
       auto server = a.record<mail::ServerSettings>("server", mail::read_server_settings);
       auto username = a.text("username");
       // The password comes in the arguments themselves, with the server and the user name, so
       // this command needs no stored credential. The check above takes the shared server fields
       // instead.
       auto password = a.text("password");
       return mail::mail_account_test(app, protocol, server, username, password);
     }},
    {"mail_credential_save", K::Sync, true,
     [](App& app, const Args& a) {
       auto reference = a.text("reference");
       auto secret = a.text("secret");
       return mail::mail_credential_save(app, reference, secret);
     }},
    {"mail_credential_has", K::Sync, true,
     [](App& app, const Args& a) { auto reference = a.text("reference"); return mail::mail_credential_has(app, reference); }},
    {"mail_credential_delete", K::Sync, true,
     [](App& app, const Args& a) { auto reference = a.text("reference"); return mail::mail_credential_delete(app, reference); }},
    {"mail_oauth_start", K::Async, false,
     [](App& app, const Args& a) {
       auto email = a.text("email");
       auto provider = a.text("provider");
       auto client_id = a.text("clientId");
       // From here on the values may be missing: the first three are needed for any sign-in, while
       // the body gets none for a tenant, client secret or language the page left out.
       auto tenant = a.optional_text("tenant");
       auto client_secret = a.optional_text("clientSecret");
       auto language = a.optional_text("language");
       return mail::mail_oauth_start(app, email, provider, client_id, tenant, client_secret, language);
     }},
    {"mail_oauth_revoke", K::Async, false,
     [](App& app, const Args& a) { auto reference = a.text("reference"); return mail::mail_oauth_revoke(app, reference); }},
    {"mail_watch_start", K::Sync, true,
     [](App& app, const Args& a) {
       // The page's own name for the account. Stopping a watch takes this alone, so it must be the
       // same text in both calls.
       auto account_id = a.text("accountId");
       auto m = M(a);
       return mail::mail_watch_start(app, account_id, m);
     }},
    {"mail_watch_stop", K::Sync, false,
     [](App& app, const Args& a) { auto account_id = a.text("accountId"); return mail::mail_watch_stop(app, account_id); }},

    // Notices, presence, weather, icon folder
    {"notify_show", K::Async, false, [](App& app, const Args& a) { auto p = a.value("payload"); return notify_show(app, p); }},
    {"notify_fit", K::Sync, false, [](App& app, const Args& a) { auto h = a.number("height"); return notify_fit(app, h); }},
    {"notify_pending", K::Sync, false, [](App& app, const Args&) { return notify_pending(app); }},
    {"notify_hide", K::Sync, false, [](App& app, const Args&) { return notify_hide(app); }},
    {"notify_click", K::Sync, false, [](App& app, const Args& a) { auto id = a.text("id"); return notify_click(app, id); }},
    {"notify_action", K::Sync, false,
     [](App& app, const Args& a) {
       auto id = a.text("id");
       auto action = a.text("action");
       return notify_action(app, id, action);
     }},
    {"notify_system", K::Sync, false,
     [](App& app, const Args& a) {
       auto title = a.text("title");
       auto body = a.text("body");
       return notify_system(app, title, body);
     }},
    {"event_notify_show", K::Async, false,
     [](App& app, const Args& a) { auto p = a.value("payload"); return event_notify_show(app, p); }},
    {"event_notify_fit", K::Sync, false,
     [](App& app, const Args& a) { auto h = a.number("height"); return event_notify_fit(app, h); }},
    {"event_notify_pending", K::Sync, false, [](App& app, const Args&) { return event_notify_pending(app); }},
    {"event_notify_hide", K::Sync, false, [](App& app, const Args&) { return event_notify_hide(app); }},
    {"event_notify_action", K::Sync, false,
     [](App& app, const Args& a) {
       auto id = a.text("id");
       auto action = a.text("action");
       return event_notify_action(app, id, action);
     }},
    {"shell_presence", K::Sync, false, [](App& app, const Args&) { return shell_presence(app); }},
    {"weather_forecast", K::Async, false,
     [](App& app, const Args& a) {
       // JSON integers are accepted as well as decimals, so -34 reads as -34.0. The range isn't
       // checked here.
       auto lat = a.number("lat");
       auto lon = a.number("lon");
       return weather_forecast(app, lat, lon);
     }},
    {"icon_folder_pick", K::Sync, false, [](App& app, const Args&) { return icon_folder_pick(app); }},
    // A large folder takes seconds to read: off the main loop, and without holding the page's other calls.
    {"icon_folder_scan", K::Async, false,
     [](App& app, const Args& a) { auto folder = a.text("folder"); return icon_folder_scan(app, folder); }},
}};

}  // namespace

// The span looks into a table that lives as long as the program, so callers may keep it.
std::span<const CommandSpec> command_table() { return kCommands; }

// Compares the exact name, case included, from the top of the table; 77 entries are few enough for
// that. The pointer stays valid for the whole run, which lets a spawned task hold it. An unknown
// name gives null.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// dispatch doesn't send this text: it returns false for an unknown name and leaves the answer to
// its caller.
std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Outcome run_command(App& app, const CommandSpec& spec, const Json& arguments) {
  if (spec.run_pieces) {
    JsonText joined;
    // The function refers to a local variable, so a body must hand on its last piece before it
    // returns and must not keep the function. If the body fails halfway, the pieces gathered so
    // far are dropped and only the failure is answered.
    auto failure = run_command_pieces(app, spec, arguments, [&](std::string&& piece) { joined.text += piece; });
    return failure ? Outcome::failure(std::move(*failure)) : Outcome::success(std::move(joined));
  }
  try {
    Args args(std::string(spec.name), arguments);
    // An entry has one kind of body. If it has no run_text, run is called without a check, so a
    // new table entry must set one of the three.
    return spec.run_text ? Outcome::success(spec.run_text(app, args)) : Outcome::success(spec.run(app, args));
  } catch (const std::exception& e) {
    // The exception's text goes into the answer as it is, so what a body throws should be fit for
    // the page to show.
    return Outcome::failure(e.what());
  } catch (...) {
    // Catches what isn't a std::exception. Without it such a throw would leave this function with
    // no reply sent, and in a task it would go up into the task runner.
    return Outcome::failure("error desconocido en " + std::string(spec.name));
  }
}

// None means success and a text means failure, the reverse of what an optional result often says.
// Pieces handed on before a failure can't be taken back, so the receiver must discard them when a
// text comes back. Call it only for an entry that has run_pieces.
std::optional<std::string> run_command_pieces(App& app, const CommandSpec& spec, const Json& arguments,
                                              const TextPieces& hand_on) {
  try {
    Args args(std::string(spec.name), arguments);
    spec.run_pieces(app, args, hand_on);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return "error desconocido en " + std::string(spec.name);
  }
}

std::optional<std::string> command_refusal(std::string_view caller, const CommandSpec& spec) {
  // An entry without a grant is open to every window and the permissions aren't asked. For
  // update_check the grant is updater:check, and the answer depends on the window named by caller.
  if (spec.grant.empty() || config::service_permitted(caller, spec.grant)) return std::nullopt;
  return "La ventana " + std::string(caller) + " no tiene permiso para " + std::string(spec.name) + ".";
}

// Returns false only for an unknown name, and then reply is not called. True means the reply is
// taken care of: already called for a refused or Sync command, called later from the task for an
// Async one.
bool Dispatcher::dispatch(std::string_view caller, std::string_view name, Json arguments, ReplyFn reply) {
  const CommandSpec* spec = find_command(name);
  if (!spec) return false;
  // Comes before the split by kind, so a refused command neither reads its arguments nor starts a
  // task.
  if (auto refused = command_refusal(caller, *spec)) {
    reply(Outcome::failure(std::move(*refused)));
    return true;
  }
  if (spec->kind == CommandKind::Sync) {
    // The body runs on the caller's own thread and dispatch doesn't return until it is done, so a
    // slow command belongs among the Async ones.
    reply(run_command(app_, *spec, arguments));
    return true;
  }
  // The arguments and the reply are moved into the task, because dispatch returns before it has
  // finished. The entry can be held as a plain pointer since the table is static, but this
  // dispatcher and its app must outlive the task.
  tasks_.spawn([this, spec, arguments = std::move(arguments), reply = std::move(reply)]() mutable {
    reply(run_command(app_, *spec, arguments));
  });
  return true;
}

}  // namespace pelmora
