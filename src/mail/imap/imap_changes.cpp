/*
 * Carries flag changes, deletions, appended letters and moves to the server as commands on an open
 * session. The UID commands act on whichever folder is selected, so the caller must have selected
 * it. A move is built from the other steps: copy, mark as \Deleted, expunge.
 */
#include "mail/imap/imap_changes.h"

#include <algorithm>

#include "mail/imap/imap_syntax.h"
#include "net/mail_error.h"

namespace pelmora::mail {

void imap_uid_store(ImapSession& session, const std::vector<uint32_t>& uids, const std::vector<std::string>& flags,
                    bool add) {
  if (uids.empty() || flags.empty()) return;
  imap_command(session, "UID STORE " + uid_set(uids) + (add ? " +FLAGS " : " -FLAGS ") + flag_list(flags));
}

void imap_expunge(ImapSession& session, const std::vector<uint32_t>& uids) {
  if (uids.empty()) return;
  if (session.uidplus) {
    imap_command(session, "UID EXPUNGE " + uid_set(uids));
    return;
  }
  auto marked = parse_search(imap_command(session, "UID SEARCH DELETED", kSearchLineBytes));
  bool others = std::any_of(marked.begin(), marked.end(),
                            [&](uint32_t uid) { return std::find(uids.begin(), uids.end(), uid) == uids.end(); });
  // Ours stay marked and the change stays pending: answering success here would let the
  // message come back with the next sync.
  if (others) throw mail_error(MailErrorCode::protocol, std::string(kExpungeBlocked));
  imap_command(session, "EXPUNGE");
}

uint32_t imap_append(ImapSession& session, const std::string& folder, const std::vector<std::string>& flags,
                     std::string_view bytes) {
  // The braces announce the exact byte count, {5} for five bytes, and the server must answer "+"
  // before the bytes may follow.
  std::string tag = imap_send_tagged(
      session, "APPEND " + imap_mailbox(folder) + " " + flag_list(flags) + " {" + std::to_string(bytes.size()) + "}");
  std::string go_ahead = read_reply_line(session.connection);
  if (go_ahead.empty() || go_ahead.front() != '+')
    throw mail_error(MailErrorCode::protocol, clip_detail(go_ahead, 200));
  send_all(session.connection, bytes);
  // Ends the command line; these two bytes are not part of the announced count.
  send_all(session.connection, "\r\n");
  return parse_appenduid(imap_read_response(session, tag)).value_or(0);
}

uint32_t imap_move_selected(ImapSession& session, const std::string& to, const std::vector<uint32_t>& uids) {
  auto copied = imap_command(session, "UID COPY " + uid_set(uids) + " " + imap_mailbox(to));
  uint32_t first = parse_copyuid(copied).value_or(0);
  // The mark must come before the expunge, which removes only messages marked \Deleted, and after
  // the copy, so the originals are untouched until that command has returned.
  imap_uid_store(session, uids, {"\\Deleted"}, true);
  imap_expunge(session, uids);
  return first;
}

}  // namespace pelmora::mail
