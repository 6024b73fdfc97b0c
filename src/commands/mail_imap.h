#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "mail/imap/folder_cursor.h"
#include "mime/export_message.h"
#include "net/server_settings.h"

namespace pelmora::mail {

Json mail_imap_folders(App& app, const MailServerArgs& m);
// The answer is written as JSON text, message by message (see imap_sync_text.h).
JsonText mail_imap_sync(App& app, const MailServerArgs& m, const std::vector<FolderCursor>& cursors,
                        const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox);
// The same answer handed on in pieces of about kTextPieceBytes as the messages arrive, so
// the sync holds one piece and one message at a time, whatever the answer's size.
void mail_imap_sync_pieces(App& app, const MailServerArgs& m, const std::vector<FolderCursor>& cursors,
                           const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox,
                           const TextPieces& hand_on);
// One folder's object as to_json(FolderSync) has it, written as JSON text as the messages arrive.
JsonText mail_imap_older(App& app, const MailServerArgs& m, const std::string& folder, uint32_t before, uint64_t limit);
Json mail_imap_store(App& app, const MailServerArgs& m, const std::string& folder, const std::vector<uint32_t>& uids,
                     const std::vector<std::string>& flags, bool add);
Json mail_imap_move(App& app, const MailServerArgs& m, const std::string& from, const std::string& to,
                    const std::vector<uint32_t>& uids);
Json mail_imap_archive(App& app, const MailServerArgs& m, const std::string& folder, const std::vector<uint32_t>& uids);
Json mail_imap_remove(App& app, const MailServerArgs& m, const std::string& folder, const std::vector<uint32_t>& uids);
Json mail_imap_append(App& app, const MailServerArgs& m, const std::string& folder, const std::string& raw,
                      const std::vector<std::string>& flags);
Json mail_imap_append_message(App& app, const MailServerArgs& m, const std::string& folder,
                              const ExportMessage& message, const std::vector<std::string>& flags);
Json mail_imap_attachment(App& app, const MailServerArgs& m, const std::string& folder, uint32_t uid, uint64_t index);
Json mail_imap_inline(App& app, const MailServerArgs& m, const std::string& folder, uint32_t uid);

}  // namespace pelmora::mail
