#include "commands/mail_pop3.h"

#include <algorithm>
#include <optional>

#include "app/managed_states.h"
#include "commands/mail_session.h"
#include "commands/pop3_sessions.h"
#include "mail/pop3.h"
#include "mime/message_types.h"
#include "mime/parser.h"

namespace pelmora::mail {

namespace {

bool contains(const std::vector<uint64_t>& ids, uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The call's first exchange, on the kept session when the lease brought one. A kept
// session that fails it (the server timed it out or went away meanwhile) is dropped and
// the call starts over on a fresh login; any later failure fails the call.
template <typename FirstExchange>
auto first_exchange(Pop3Lease& lease, const MailServerArgs& m, const Credential& credential, FirstExchange first) {
  if (Connection* kept = lease.session()) {
    try {
      return first(*kept);
    } catch (const MailError&) {
      lease.drop();
    }
  }
  return first(lease.hold(pop3_open(m.server, m.username, credential)));
}

}  // namespace

Json mail_pop3_sync(App& app, const MailServerArgs& m, const std::vector<uint64_t>& known) {
  try {
    Credential credential = resolve_credential(app, m.reference);
    Pop3Lease lease = app.states.pop3_sessions.take(pop3_identity(m, credential));
    first_exchange(lease, m, credential, [](Connection& c) {
      std::string stat = pop3_command(c, "STAT");
      if (!pop3_expect_ok(stat)) throw mail_error(MailErrorCode::protocol, clip_detail(stat, 200));
    });
    Connection& c = *lease.session();

    const std::vector<SizeEntry> sizes = pop3_list(c);
    std::vector<UidlEntry> listing = pop3_uidl(c);

    // What this call downloads: the first new entries of the listing, at most a batch.
    struct Wanted {
      const UidlEntry* entry;
      uint64_t id;
      std::optional<uint64_t> listed_size;
    };
    std::vector<Wanted> wanted;
    Json uids = Json::array(), messages = Json::array(), remaining = Json::array();
    for (const UidlEntry& entry : listing) {
      uint64_t id = uidl_hashes(entry.uidl);
      uids.push_back(id);
      if (contains(known, id)) continue;
      if (wanted.size() == kPop3BatchSize) {
        remaining.push_back(id);
        continue;
      }
      auto size =
          std::find_if(sizes.begin(), sizes.end(), [&](const SizeEntry& s) { return s.number == entry.number; });
      wanted.push_back({&entry, id, size != sizes.end() ? std::optional(size->size) : std::nullopt});
    }
    // One RETR at a time, each sent once the answer before it has been read; the next one
    // goes out before this message is parsed, so the server works while we parse.
    auto retr = [&](const Wanted& w) { pop3_send(c, "RETR " + std::to_string(w.entry->number)); };
    if (!wanted.empty()) retr(wanted.front());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const Wanted& w = wanted[i];
      std::string raw = pop3_read_multiline_answer(c, w.listed_size.value_or(0));
      if (i + 1 < wanted.size()) retr(wanted[i + 1]);
      Json message = Json::object();
      message["uidl"] = json_text(w.entry->uidl);
      message["number"] = w.entry->number;
      message["uid"] = w.id;
      message["size"] = w.listed_size.value_or(static_cast<uint64_t>(raw.size()));
      message["parsed"] = serialize_parsed_field(parse_message(raw));
      messages.push_back(std::move(message));
    }
    // More to come: the caller's next call of this run takes the session as it stands.
    // The run's last call ends it, so the next fetch logs in afresh and sees new mail.
    if (remaining.empty()) pop3_quit(c);
    else lease.keep();

    Json result = Json::object();
    result["folder"] = "INBOX";
    result["uids"] = std::move(uids);
    result["messages"] = std::move(messages);
    result["remaining"] = std::move(remaining);
    return result;
  } catch (const MailError& e) {
    fail_with(e);
  }
}

Json mail_pop3_forget(App& app, const MailServerArgs& m, const std::vector<uint64_t>& uids) {
  try {
    Credential credential = resolve_credential(app, m.reference);
    if (uids.empty()) return 0;
    // A kept session is used and ended here: the deletions become real at this QUIT.
    Pop3Lease lease = app.states.pop3_sessions.take(pop3_identity(m, credential));
    std::vector<UidlEntry> listing = first_exchange(lease, m, credential, [](Connection& c) { return pop3_uidl(c); });
    Connection& c = *lease.session();
    uint32_t deleted = 0;
    for (const UidlEntry& entry : listing) {
      if (!contains(uids, uidl_hashes(entry.uidl))) continue;
      try {
        if (pop3_expect_ok(pop3_command(c, "DELE " + std::to_string(entry.number)))) ++deleted;
      } catch (const MailError&) {
        // Not counted; QUIT below tells whether anything took effect at all.
      }
    }
    // Deletions happen only when QUIT is accepted: anything else deleted nothing.
    return pop3_quit(c) ? deleted : 0;
  } catch (const MailError& e) {
    fail_with(e);
  }
}

}  // namespace pelmora::mail
