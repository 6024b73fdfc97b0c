/*
 * Defines the mail_imap_* commands, each of which goes straight to not_available() without reading
 * its arguments, which is why the parameters have no names. No session is opened and no credential
 * is looked up on these paths.
 */
#include "mail/imap_commands.h"

#include "command_error.h"

namespace pelmora::mail {

// These bodies have no return statement although they promise a Json, so they rely on
// not_available() never returning; running off the end of such a function would be undefined
// behaviour.
Json mail_imap_folders(App&, const MailServerArgs&) { not_available(); }
Json mail_imap_sync(App&, const MailServerArgs&, const std::vector<FolderCursor>&, const std::vector<std::string>&, const std::vector<std::string>&, bool) { not_available(); }
Json mail_imap_older(App&, const MailServerArgs&, const std::string&, uint32_t, uint64_t) { not_available(); }
Json mail_imap_store(App&, const MailServerArgs&, const std::string&, const std::vector<uint32_t>&, const std::vector<std::string>&, bool) { not_available(); }
Json mail_imap_move(App&, const MailServerArgs&, const std::string&, const std::string&, const std::vector<uint32_t>&) { not_available(); }
Json mail_imap_archive(App&, const MailServerArgs&, const std::string&, const std::vector<uint32_t>&) { not_available(); }
Json mail_imap_remove(App&, const MailServerArgs&, const std::string&, const std::vector<uint32_t>&) { not_available(); }
Json mail_imap_append(App&, const MailServerArgs&, const std::string&, const std::string&, const std::vector<std::string>&) { not_available(); }
Json mail_imap_append_message(App&, const MailServerArgs&, const std::string&, const ExportMessage&, const std::vector<std::string>&) { not_available(); }
Json mail_imap_attachment(App&, const MailServerArgs&, const std::string&, uint32_t, uint64_t) { not_available(); }
Json mail_imap_inline(App&, const MailServerArgs&, const std::string&, uint32_t) { not_available(); }

}  // namespace pelmora::mail
