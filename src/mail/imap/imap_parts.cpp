/*
 * Fetches one message whole and parses it, selecting the folder first because a UID has meaning
 * only inside its folder. A missing body and a failed parse both end as mail errors.
 */
#include "mail/imap/imap_parts.h"

#include <variant>

#include "mail/imap/imap_folders.h"
#include "mime/parser.h"
#include "net/mail_error.h"

namespace pelmora::mail {

ParsedMessage imap_fetch_one(ImapSession& session, const std::string& folder, uint32_t uid) {
  imap_select(session, folder);
  std::optional<std::string> body;
  bool found = false;
  imap_uid_fetch_each(session, {uid}, [&](FetchItem&& item) {
    // The first item for this UID wins, so a later one cannot replace its body.
    if (found || item.uid != uid) return;
    found = true;
    body = std::move(item.body);
  });
  if (!body) throw mail_error(MailErrorCode::missing, "el correo ya no está en esa carpeta");
  auto parsed = parse_mime_message(*body);
  if (auto* failure = std::get_if<ParseFailure>(&parsed))
    throw mail_error(MailErrorCode::protocol, parse_error_text(*failure));
  return std::get<ParsedMessage>(std::move(parsed));
}

}  // namespace pelmora::mail
