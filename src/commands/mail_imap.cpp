/*
 * Runs the IMAP commands, from folder lists and syncs to flag changes, moves, appends and
 * attachment downloads. A command that takes a folder name checks it first; the work then runs
 * inside framed, which turns a MailError into a CommandError. The folder list, the sync and the
 * older mail share a kept session through on_kept_session, while the other commands open their own
 * with imap_open and let it go when its block ends. The sync and the older mail write JSON text
 * through a sink as messages arrive.
 */
#include "commands/mail_imap.h"

#include "app/command_error.h"
#include "app/managed_states.h"
#include "commands/imap_sessions.h"
#include "commands/imap_sync_text.h"
#include "commands/mail_session.h"
#include "mail/imap/imap_changes.h"
#include "mail/imap/imap_folders.h"
#include "mail/imap/imap_parts.h"
#include "mail/imap/imap_syntax.h"
#include "mime/writer.h"
#include "net/mail_error.h"

namespace pelmora::mail {

namespace {

// Every IMAP command: one session, released before the answer; a failure becomes
// "code: detail".
template <typename Body>
auto framed(Body&& body) -> decltype(body()) {
  // Only MailError is translated; any other exception passes through as it is.
  try {
    return body();
  } catch (const MailError& e) {
    throw CommandError(mail_error_text(e));
  }
}

// Arguments that reach the wire are checked before anything is sent.
void check_folder(const std::string& name) {
  // The checks run outside framed, so the "code: detail" shape is put together by hand here.
  if (auto problem = folder_name_problem(name)) throw CommandError("config: " + *problem);
}
void check_flags(const std::vector<std::string>& flags) {
  if (auto problem = flags_problem(flags)) throw CommandError("config: " + *problem);
}

// The folder list, the sync and the pages of older mail of an account come one after
// another: each runs on the session the last one kept, when it answers a NOOP (a kept
// session that does not is dropped for a fresh login), and keeps it for the next. Any
// failure drops the session with the lease.
template <typename Work>
auto on_kept_session(App& app, const MailServerArgs& m, Work&& work) {
  // Resolved before the lease is taken, because the credential is part of the session's identity.
  Credential credential = resolve_credential(app, m.reference);
  ImapLease lease = app.states.imap_sessions.take(imap_identity(m, credential));
  if (ImapSession* kept = lease.session()) {
    try {
      imap_noop(*kept);
    } catch (const MailError&) {
      lease.drop();
    }
  }
  // Covers both cases at once: nothing was kept, or the NOOP above failed. The credential is moved
  // away here and must not be used below.
  if (!lease.session()) lease.hold(imap_login(m.server, m.username, imap_credential_of(std::move(credential))));
  auto result = work(*lease.session());
  // Has to follow work: kept any earlier, a session that failed half way could reach the next
  // call.
  lease.keep();
  return result;
}

}  // namespace

Json mail_imap_folders(App& app, const MailServerArgs& m) {
  return framed([&] {
    return on_kept_session(app, m, [](ImapSession& session) {
      Json out = Json::array();
      for (const auto& folder : imap_list_folders(session)) out.push_back(to_json(folder));
      return out;
    });
  });
}

JsonText mail_imap_sync(App& app, const MailServerArgs& m, const std::vector<FolderCursor>& cursors,
                        const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox) {
  // However it ends, the account's watcher may tell news heard meanwhile.
  struct SyncedOnExit {
    App& app;
    const MailServerArgs& m;
    ~SyncedOnExit() { app.states.watchers.synced(m.server, m.username); }
  } synced{app, m};
  // The lease lives inside this call, so synced's destructor runs after the lease has ended.
  return framed([&] {
    // Written as the messages arrive; a failure part way throws the text away with it.
    return on_kept_session(app, m, [&](ImapSession& session) {
      JsonText answer;
      SyncTextWriter writer(answer.text);
      imap_sync_each(session, cursors, skip, only, probe_inbox, writer);
      writer.finish();
      return answer;
    });
  });
}

namespace {

// Hands the text on whenever a message takes it past a piece's size.
class PiecewiseSync : public SyncSink {
 public:
  // text must be the very string that writer appends to, since its size decides when a piece goes.
  // All three are held by reference and have to outlive this object.
  PiecewiseSync(std::string& text, SyncTextWriter& writer, const TextPieces& hand_on)
      : text_(text), writer_(writer), hand_on_(hand_on) {}
  void folder_begin(FolderSync&& head) override { writer_.folder_begin(std::move(head)); }
  // No room taken ahead: the text never holds more than a piece.
  void expecting(std::size_t) override {}
  void message(ImapMessage&& m) override {
    writer_.message(std::move(m));
    // Looked at only after a whole message, so a piece can run past kTextPieceBytes by nearly one
    // message. What folder_end writes waits for a later message or for the last hand_on.
    if (text_.size() >= kTextPieceBytes) hand_on();
  }
  void folder_end(const std::vector<uint32_t>& missing) override { writer_.folder_end(missing); }
  void hand_on() {
    // The swap gives text_ the freshly reserved buffer, so the writer goes on in the same string
    // object. The extra quarter is room for the last message's overshoot: a piece size of 1,000
    // would reserve 1,250.
    std::string piece;
    piece.reserve(kTextPieceBytes + kTextPieceBytes / 4);
    piece.swap(text_);
    hand_on_(std::move(piece));
  }

 private:
  std::string& text_;
  SyncTextWriter& writer_;
  const TextPieces& hand_on_;
};

}  // namespace

// Pieces handed on before a failure are not taken back: the exception is what tells the caller
// that they do not make a whole answer.
void mail_imap_sync_pieces(App& app, const MailServerArgs& m, const std::vector<FolderCursor>& cursors,
                           const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox,
                           const TextPieces& hand_on) {
  struct SyncedOnExit {
    App& app;
    const MailServerArgs& m;
    ~SyncedOnExit() { app.states.watchers.synced(m.server, m.username); }
  } synced{app, m};
  framed([&] {
    on_kept_session(app, m, [&](ImapSession& session) {
      std::string text;
      SyncTextWriter writer(text);
      PiecewiseSync pieces(text, writer, hand_on);
      imap_sync_each(session, cursors, skip, only, probe_inbox, pieces);
      writer.finish();
      // Hands on what is left, with the closing brackets finish has just written, so a sync that
      // succeeds calls hand_on at least once.
      pieces.hand_on();
      // on_kept_session stores what work returns in a variable, so the lambda cannot return void;
      // the value itself is not used.
      return true;
    });
  });
}

JsonText mail_imap_older(App& app, const MailServerArgs& m, const std::string& folder, uint32_t before,
                         uint64_t limit) {
  check_folder(folder);
  return framed([&] {
    // Written as the messages arrive, as the sync's answer is; a failure throws it away.
    return on_kept_session(app, m, [&](ImapSession& session) {
      JsonText answer;
      // The answer is one bare folder object, so there is no wrapper to close with finish.
      FolderTextWriter writer(answer.text);
      imap_older_each(session, folder, before, limit, writer);
      return answer;
    });
  });
}

Json mail_imap_store(App& app, const MailServerArgs& m, const std::string& folder, const std::vector<uint32_t>& uids,
                     const std::vector<std::string>& flags, bool add) {
  check_folder(folder);
  check_flags(flags);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    // UIDs have a meaning only within the selected folder, so the select comes before the store.
    imap_select(session, folder);
    imap_uid_store(session, uids, flags, add);
    return Json(nullptr);
  });
}

Json mail_imap_move(App& app, const MailServerArgs& m, const std::string& from, const std::string& to,
                    const std::vector<uint32_t>& uids) {
  check_folder(from);
  check_folder(to);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    imap_select(session, from);
    return Json(imap_move_selected(session, to, uids));
  });
}

Json mail_imap_archive(App& app, const MailServerArgs& m, const std::string& folder,
                       const std::vector<uint32_t>& uids) {
  check_folder(folder);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    // Archiving here means taking off Gmail's Inbox label; on any other server the answer is false
    // and nothing is changed.
    if (!session.gmail) return Json(false);
    // Nothing to archive counts as done, and no command is sent with an empty UID set.
    if (uids.empty()) return Json(true);
    imap_select(session, folder);
    // The minus takes off this one label and leaves the message's other labels alone.
    imap_command(session, "UID STORE " + uid_set(uids) + " -X-GM-LABELS (\\Inbox)");
    return Json(true);
  });
}

Json mail_imap_remove(App& app, const MailServerArgs& m, const std::string& folder, const std::vector<uint32_t>& uids) {
  check_folder(folder);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    imap_select(session, folder);
    // IMAP removes in two steps: the flag only marks the messages, and the expunge takes them out.
    // If the expunge never reaches the server, they stay in the folder, flagged.
    imap_uid_store(session, uids, {"\\Deleted"}, true);
    imap_expunge(session, uids);
    return Json(nullptr);
  });
}

Json mail_imap_append(App& app, const MailServerArgs& m, const std::string& folder, const std::string& raw,
                      const std::vector<std::string>& flags) {
  check_folder(folder);
  check_flags(flags);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    return Json(imap_append(session, folder, flags, raw));
  });
}

Json mail_imap_append_message(App& app, const MailServerArgs& m, const std::string& folder,
                              const ExportMessage& message, const std::vector<std::string>& flags) {
  check_folder(folder);
  check_flags(flags);
  // Built before the login, so no session stands idle meanwhile.
  std::string bytes = build_message(message);
  return framed([&] {
    ImapSession session = imap_open(app, m);
    return Json(imap_append(session, folder, flags, bytes));
  });
}

Json mail_imap_attachment(App& app, const MailServerArgs& m, const std::string& folder, uint32_t uid, uint64_t index) {
  check_folder(folder);
  return framed([&] {
    ParsedMessage parsed;
    {
      // The inner block ends the session as soon as the message is here, before the attachment is
      // converted.
      ImapSession session = imap_open(app, m);
      parsed = imap_fetch_one(session, folder, uid);
    }
    // index counts from 0: with two attachments, 0 and 1 pass and 2 fails. Past this check the
    // cast below cannot lose any bits.
    if (index >= parsed.attachments.size()) throw mail_error(MailErrorCode::missing, "el correo no trae ese adjunto");
    auto data = to_import_attachments({parsed.attachments[static_cast<std::size_t>(index)]});
    return serialize_attachment_data(data.front());
  });
}

Json mail_imap_inline(App& app, const MailServerArgs& m, const std::string& folder, uint32_t uid) {
  check_folder(folder);
  return framed([&] {
    // Declared outside the block so that the parsed message outlives the session it came from.
    ParsedMessage parsed;
    {
      ImapSession session = imap_open(app, m);
      parsed = imap_fetch_one(session, folder, uid);
    }
    Json out = Json::array();
    for (const auto& part : to_import_attachments(parsed.inline_parts)) out.push_back(serialize_attachment_data(part));
    return out;
  });
}

}  // namespace pelmora::mail
