#pragma once
// Folders and synchronisation over an open session: LIST, UID SEARCH ALL, UID FETCH
// in chunks, the Gmail inbox probe, and the folder walks of mail_imap_sync and
// mail_imap_older.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mail/imap/folder_cursor.h"
#include "mail/imap/imap_response.h"
#include "mail/imap/imap_session.h"
#include "mime/message_types.h"

namespace pelmora::mail {

struct ImapMessage {
  std::string folder;
  uint32_t uid = 0;
  uint32_t uid_validity = 0;
  std::vector<std::string> flags;
  uint64_t size = 0;
  ParsedMessageSync parsed;
};

struct FolderSync {
  std::string name;
  uint32_t uid_validity = 0;
  std::vector<uint32_t> uids;  // every UID the server lists
  std::vector<ImapMessage> messages;
  std::optional<std::vector<uint32_t>> inbox_uids;  // only when the Gmail probe answered
  std::vector<uint32_t> missing_uids;               // asked for and not given by the server
  // The flags the server holds now for the messages at or below the cursor, so that a
  // change made by another client reaches the messages already fetched.
  std::vector<std::pair<uint32_t, std::vector<std::string>>> known_flags;
};

Json to_json(const ImapFolder& folder);
Json to_json(const ImapMessage& message);
Json to_json(const FolderSync& folder);
// Consumes the messages one by one, so the records and their JSON are not both held whole.
Json to_json(FolderSync&& folder);

std::vector<ImapFolder> imap_list_folders(ImapSession& session);
std::vector<uint32_t> imap_search_all(ImapSession& session);

// Selects the folder and answers its UIDVALIDITY and every UID the server lists. A session
// that listed this very folder last and has read no line telling a change of it since (a
// NOOP first asks) answers that list again without a SELECT or a search.
std::pair<uint32_t, std::vector<uint32_t>> imap_folder_uids(ImapSession& session, const std::string& folder);

// UID FETCH 1:<up_to> (UID FLAGS) of the selected folder: (uid, flags) in the server's order.
std::vector<std::pair<uint32_t, std::vector<std::string>>> imap_known_flags(ImapSession& session, uint32_t up_to);

// UID FETCH (UID FLAGS RFC822.SIZE BODY.PEEK[]) in chunks of at most 20, up to
// kFetchesInFlight of them sent ahead of their answers; each item is handed on as soon as
// it completes, so at most one body is held at a time. Items are matched to what was asked
// by UID: only a UID that was asked, once, with its body, is handed on (an item without
// one is a flags update); a UID its command completed without is missing. Answers the
// missing UIDs in the order asked.
std::vector<uint32_t> imap_uid_fetch_each(ImapSession& session, const std::vector<uint32_t>& uids,
                                          const std::function<void(FetchItem&&)>& on_item);
std::vector<FetchItem> imap_uid_fetch(ImapSession& session, const std::vector<uint32_t>& uids);

// UIDs labelled inbox, on a Gmail session whose server answered with labels. The answer
// is read line by line and only those UIDs are kept, so it may bring a line for each of
// the `listed` messages of the folder on top of the ordinary answer bound.
std::optional<std::vector<uint32_t>> gmail_inbox_uids(ImapSession& session, std::size_t listed);

// Fetched and parsed messages, each handed on as soon as it is parsed; items without
// a body are left out. Answers the UIDs that came without a message. On a server with
// BINARY each chunk's structures come first (UID FLAGS RFC822.SIZE BODYSTRUCTURE, in the
// same chunks), its bodies asked as soon as they are in, ahead of the next chunk's, and a
// letter with big attachments is fetched as its parts, the big ones only as their decoded
// size: the record is the one its whole bytes give. Messages are handed on in the order
// their structures came.
std::vector<uint32_t> imap_fetch_messages_each(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                               const std::vector<uint32_t>& uids,
                                               const std::function<void(ImapMessage&&)>& on_message);
std::vector<ImapMessage> imap_fetch_messages(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                             const std::vector<uint32_t>& uids,
                                             std::vector<uint32_t>* missing = nullptr);

// Receives a sync as the walk goes: a folder's head (everything but its messages),
// then each message as soon as it is parsed, then the folder's end. Nothing of a
// folder is kept by the walk once handed on.
class SyncSink {
 public:
  virtual ~SyncSink() = default;
  virtual void folder_begin(FolderSync&& head) = 0;
  // How many messages the folder's fetch asks for, before the first arrives.
  virtual void expecting(std::size_t /*messages*/) {}
  virtual void message(ImapMessage&& message) = 0;
  // `missing`: the UIDs asked for that the server did not give.
  virtual void folder_end(const std::vector<uint32_t>& missing) = 0;
};

void imap_sync_each(ImapSession& session, const std::vector<FolderCursor>& cursors,
                    const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox,
                    SyncSink& sink);
// The same walk, gathered whole.
std::vector<FolderSync> imap_sync(ImapSession& session, const std::vector<FolderCursor>& cursors,
                                  const std::vector<std::string>& skip, const std::vector<std::string>& only,
                                  bool probe_inbox);

// The page of older mail below `before`: the folder's head, then each message as soon as it
// is parsed, then the folder's end, as one folder of the sync walk.
void imap_older_each(ImapSession& session, const std::string& folder, uint32_t before, uint64_t limit, SyncSink& sink);
// The same page, gathered whole.
FolderSync imap_older(ImapSession& session, const std::string& folder, uint32_t before, uint64_t limit);

}  // namespace pelmora::mail
