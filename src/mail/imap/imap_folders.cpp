#include "mail/imap/imap_folders.h"

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>
#include <unordered_map>

#include "mail/imap/imap_bodystructure.h"
#include "mail/imap/imap_syntax.h"
#include "mime/parser.h"

namespace pelmora::mail {

Json to_json(const ImapFolder& folder) {
  Json j = Json::object();
  j["name"] = json_text(folder.name);
  j["delimiter"] = json_text(folder.delimiter);
  j["selectable"] = folder.selectable;
  return j;
}

Json to_json(const ImapMessage& message) {
  Json j = Json::object();
  j["folder"] = json_text(message.folder);
  j["uid"] = message.uid;
  j["uidValidity"] = message.uid_validity;
  Json flags = Json::array();
  for (const auto& flag : message.flags) flags.push_back(json_text(flag));
  j["flags"] = std::move(flags);
  j["size"] = message.size;
  j["parsed"] = serialize_parsed_field(message.parsed);
  return j;
}

namespace {
// [[uid, [flag, ...]], ...]: short, as a large folder sends one entry per message.
Json known_flags_json(const std::vector<std::pair<uint32_t, std::vector<std::string>>>& known) {
  Json list = Json::array();
  for (const auto& [uid, flags] : known) {
    Json words = Json::array();
    for (const auto& flag : flags) words.push_back(json_text(flag));
    list.push_back(Json::array({uid, std::move(words)}));
  }
  return list;
}
}  // namespace

Json to_json(const FolderSync& folder) {
  Json j = Json::object();
  j["name"] = json_text(folder.name);
  j["uidValidity"] = folder.uid_validity;
  j["uids"] = folder.uids;
  j["knownFlags"] = known_flags_json(folder.known_flags);
  Json messages = Json::array();
  for (const auto& m : folder.messages) messages.push_back(to_json(m));
  j["messages"] = std::move(messages);
  if (folder.inbox_uids) j["inboxUids"] = *folder.inbox_uids;
  if (!folder.missing_uids.empty()) j["missingUids"] = folder.missing_uids;
  return j;
}

Json to_json(FolderSync&& folder) {
  Json j = Json::object();
  j["name"] = json_text(folder.name);
  j["uidValidity"] = folder.uid_validity;
  j["uids"] = std::move(folder.uids);
  j["knownFlags"] = known_flags_json(folder.known_flags);
  folder.known_flags.clear();
  Json messages = Json::array();
  for (auto& m : folder.messages) {
    messages.push_back(to_json(m));
    m = ImapMessage{};
  }
  folder.messages.clear();
  j["messages"] = std::move(messages);
  if (folder.inbox_uids) j["inboxUids"] = std::move(*folder.inbox_uids);
  if (!folder.missing_uids.empty()) j["missingUids"] = std::move(folder.missing_uids);
  return j;
}

std::vector<ImapFolder> imap_list_folders(ImapSession& session) {
  return parse_list_response(imap_command(session, "LIST \"\" \"*\""));
}

std::vector<uint32_t> imap_search_all(ImapSession& session) {
  return parse_search(imap_command(session, "UID SEARCH ALL", kSearchLineBytes));
}

std::pair<uint32_t, std::vector<uint32_t>> imap_folder_uids(ImapSession& session, const std::string& folder) {
  if (session.listing && session.listing->folder == folder && session.listing->news == session.folder_news)
    return {session.listing->uid_validity, session.listing->uids};
  const uint32_t uid_validity = imap_select(session, folder);
  // Taken before the search: a change told during or after it makes the next call search again.
  const uint64_t news = session.folder_news;
  std::vector<uint32_t> uids = imap_search_all(session);
  session.listing = FolderListing{folder, uid_validity, news, uids};
  return {uid_validity, std::move(uids)};
}

std::vector<std::pair<uint32_t, std::vector<std::string>>> imap_known_flags(ImapSession& session, uint32_t up_to) {
  std::vector<std::pair<uint32_t, std::vector<std::string>>> known;
  if (up_to == 0) return known;
  auto items = parse_fetch_items(imap_command(session, "UID FETCH 1:" + std::to_string(up_to) + " (UID FLAGS)"));
  known.reserve(items.size());
  for (auto& item : items) {
    // An unsolicited update of a newer message is not ours to report here.
    if (item.uid == 0 || item.uid > up_to) continue;
    known.emplace_back(item.uid, std::move(item.flags));
  }
  return known;
}

namespace {

// One UID FETCH sent and not yet completed.
struct FetchInFlight {
  std::string tag;
  std::size_t chunk = 0;
};

}  // namespace

std::vector<uint32_t> imap_uid_fetch_each(ImapSession& session, const std::vector<uint32_t>& uids,
                                          const std::function<void(FetchItem&&)>& on_item) {
  const std::vector<std::vector<uint32_t>> chunks = uid_chunks(uids);
  // The UIDs asked for and not given yet, each with the chunk that asked for it: answers
  // are matched by UID, whichever command of those in flight they belong to.
  std::unordered_map<uint32_t, std::size_t> waiting;
  std::deque<FetchInFlight> in_flight;
  std::size_t next = 0, messages_in_flight = 0;
  std::set<uint32_t> missing;
  auto send_next = [&] {
    const auto& chunk = chunks[next];
    std::string tag = imap_send_tagged(session, "UID FETCH " + uid_set(chunk) + " (UID FLAGS RFC822.SIZE BODY.PEEK[])");
    for (uint32_t uid : chunk) waiting.emplace(uid, next);
    in_flight.push_back({std::move(tag), next});
    messages_in_flight += chunk.size();
    ++next;
  };
  auto fill = [&] {
    while (next < chunks.size() && in_flight.size() < kFetchesInFlight) send_next();
    // Every completion is progress: the deadline counts what is still asked.
    set_exchange_deadline(session.connection, exchange_budget(messages_in_flight));
  };
  fill();
  FetchItemReader reader;
  std::size_t answered = 0;
  while (!in_flight.empty()) {
    ResponseLine line = imap_read_line(session, kMaxLineBytes);
    // Bodies are handed on one by one, so the answer may carry each one's full size.
    answered += line.text.size() + (line.literal ? line.literal->size() : 0);
    if (answered > kMaxAnswerBytes + messages_in_flight * kMaxReadBytes)
      throw mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
    if (!line.literal) {
      auto done = std::find_if(in_flight.begin(), in_flight.end(),
                               [&](const FetchInFlight& f) { return is_tagged(line.text, f.tag); });
      if (done != in_flight.end()) {
        if (!is_tagged_ok(line.text, done->tag)) throw mail_error(MailErrorCode::protocol, clip_detail(line.text, 200));
        // The command's answer is whole: what it asked for and did not get is missing.
        for (uint32_t uid : chunks[done->chunk]) {
          auto it = waiting.find(uid);
          if (it != waiting.end() && it->second == done->chunk) {
            waiting.erase(it);
            missing.insert(uid);
          }
        }
        messages_in_flight -= chunks[done->chunk].size();
        in_flight.erase(done);
        answered = 0;
        fill();
        continue;
      }
    }
    auto item = reader.feed(std::move(line));
    // Unsolicited FETCH updates (flags changed by another client, which carry the UID
    // once CONDSTORE is on), unreadable UIDs and repeats are not what was asked: every
    // caller asks for the body.
    if (!item || !item->body) continue;
    auto asked = waiting.find(item->uid);
    if (asked == waiting.end()) continue;
    waiting.erase(asked);
    on_item(std::move(*item));
  }
  std::vector<uint32_t> in_order;
  for (uint32_t uid : uids)
    if (missing.erase(uid)) in_order.push_back(uid);
  return in_order;
}

std::vector<FetchItem> imap_uid_fetch(ImapSession& session, const std::vector<uint32_t>& uids) {
  std::vector<FetchItem> items;
  imap_uid_fetch_each(session, uids, [&](FetchItem&& item) { items.push_back(std::move(item)); });
  return items;
}

std::optional<std::vector<uint32_t>> gmail_inbox_uids(ImapSession& session, std::size_t listed) {
  if (!session.gmail) return std::nullopt;
  const std::string tag = imap_send_tagged(session, "UID FETCH 1:* (UID X-GM-LABELS)");
  auto names_labels = [](const std::string& text) {
    return ascii_upper(text).find("X-GM-LABELS") != std::string::npos;
  };
  bool labelled = false;
  std::vector<uint32_t> inbox;
  FetchItemReader reader;
  ResponseLine done = imap_read_response_each(
      session, tag,
      [&](ResponseLine&& line) {
        labelled = labelled || names_labels(line.text);
        auto item = reader.feed(std::move(line));
        if (item && item->uid != 0 && is_inbox_labelled(*item)) inbox.push_back(item->uid);
      },
      kMaxLineBytes, kMaxAnswerBytes + listed * kAnswerLineCost);
  if (!labelled && !names_labels(done.text)) return std::nullopt;
  return inbox;
}

namespace {

// Fetches whole: each message's bytes in one literal, parsed here.
std::vector<uint32_t> fetch_messages_whole(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                           const std::vector<uint32_t>& uids,
                                           const std::function<void(ImapMessage&&)>& on_message) {
  return imap_uid_fetch_each(session, uids, [&](FetchItem&& item) {
    ImapMessage m{folder, item.uid, uid_validity, std::move(item.flags), item.size, parse_message(*item.body)};
    item.body.reset();
    on_message(std::move(m));
  });
}

// Every command asks for more than these; an answer with nothing else is a flags update.
bool answers_more_than_flags(const FetchAnswer& answer) {
  for (const auto& [name, value] : answer.attributes)
    if (name != "UID" && name != "FLAGS" && name != "MODSEQ") return true;
  return false;
}

// UID FETCH commands of any items, sent ahead of their answers; each answer goes to the
// command in flight that asked for its UID, and a command that completes without a UID it
// asked for reports it unanswered. Commands may be added while it runs.
class FetchPipeline {
 public:
  struct Command {
    std::vector<uint32_t> uids;
    std::string items;
    // A NO to this command is told to on_refused instead of failing the fetch (the
    // server may refuse to decode a part it holds).
    bool may_be_refused = false;
  };
  FetchPipeline(ImapSession& session, std::size_t in_flight) : session_(session), most_(in_flight) {}

  std::size_t add(Command command) {
    commands_.push_back(std::move(command));
    return commands_.size() - 1;
  }

  void run(const std::function<void(std::size_t command, FetchAnswer&&)>& on_answer,
           const std::function<void(std::size_t command, uint32_t uid)>& on_unanswered,
           const std::function<void(std::size_t command, uint32_t uid)>& on_refused = {},
           const std::function<void(std::size_t command)>& on_done = {}) {
    fill();
    std::vector<ResponseLine> lines;
    std::size_t answered = 0;
    while (!in_flight_.empty()) {
      ResponseLine line = imap_read_line(session_, kMaxLineBytes);
      answered += line.text.size() + (line.literal ? line.literal->size() : 0);
      if (answered > kMaxAnswerBytes + messages_in_flight_ * kMaxReadBytes)
        throw mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
      if (lines.empty() && !line.literal) {
        auto done = std::find_if(in_flight_.begin(), in_flight_.end(),
                                 [&](const FetchInFlight& f) { return is_tagged(line.text, f.tag); });
        if (done != in_flight_.end()) {
          const std::size_t index = done->chunk;
          const bool refused = !is_tagged_ok(line.text, done->tag);
          if (refused && !(commands_[index].may_be_refused && on_refused))
            throw mail_error(MailErrorCode::protocol, clip_detail(line.text, 200));
          messages_in_flight_ -= commands_[index].uids.size();
          in_flight_.erase(done);
          answered = 0;
          for (uint32_t uid : commands_[index].uids) {
            auto it = waiting_.find(uid);
            if (it != waiting_.end() && it->second == index) {
              waiting_.erase(it);
              if (refused) on_refused(index, uid);
              else on_unanswered(index, uid);
            }
          }
          if (on_done) on_done(index);
          fill();
          continue;
        }
      }
      const bool more = line.literal.has_value();
      lines.push_back(std::move(line));
      if (more) continue;
      auto answer = parse_fetch_answer(lines);
      lines.clear();
      // Unsolicited updates (flags changed by another client, with their UID), unreadable
      // answers and repeats are not what was asked.
      if (!answer || !answers_more_than_flags(*answer)) continue;
      auto asked = waiting_.find(answer->uid);
      if (asked == waiting_.end()) continue;
      const std::size_t index = asked->second;
      waiting_.erase(asked);
      on_answer(index, std::move(*answer));
      fill();
    }
  }

 private:
  void fill() {
    while (next_ < commands_.size() && in_flight_.size() < most_) {
      const Command& command = commands_[next_];
      std::string tag = imap_send_tagged(session_, "UID FETCH " + uid_set(command.uids) + " " + command.items);
      for (uint32_t uid : command.uids) waiting_[uid] = next_;
      in_flight_.push_back({std::move(tag), next_});
      messages_in_flight_ += command.uids.size();
      ++next_;
    }
    set_exchange_deadline(session_.connection, exchange_budget(messages_in_flight_));
  }

  ImapSession& session_;
  std::size_t most_;
  std::deque<Command> commands_;
  std::size_t next_ = 0, messages_in_flight_ = 0;
  std::deque<FetchInFlight> in_flight_;
  std::unordered_map<uint32_t, std::size_t> waiting_;
};

// Commands in flight while the bodies and parts are fetched: most ask for one letter.
constexpr std::size_t kPartFetchesInFlight = 8;

// One letter, in the order its structure came.
struct Letter {
  uint32_t uid = 0;
  std::vector<std::string> flags;
  uint64_t size = 0;
  std::optional<PartPlan> plan;
  enum class State { Waiting, Ready, Absent } state = State::Waiting;
  ParsedMessageSync parsed;
};

std::vector<std::string> flags_of(const FetchAnswer& answer) {
  std::vector<std::string> flags;
  if (const ImapValue* value = answer.find("FLAGS"))
    for (const auto& flag : value->items) flags.push_back(flag.text);
  return flags;
}

// The structure first; a letter with big attachments then comes as its parts with the
// decoded sizes of the big ones, any other (or one whose parts do not rebuild it exactly)
// whole. A chunk's bodies are asked as soon as its structures are in, ahead of the next
// chunk's structures, so the first letters do not wait for the structures of the rest.
// The messages are handed on in the order their structures came.
std::vector<uint32_t> fetch_messages_by_parts(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                              const std::vector<uint32_t>& uids,
                                              const std::function<void(ImapMessage&&)>& on_message) {
  std::set<uint32_t> absent;
  const std::vector<std::vector<uint32_t>> chunks = uid_chunks(uids);
  std::deque<Letter> letters;
  std::unordered_map<uint32_t, std::size_t> by_uid;
  std::size_t handed = 0;
  auto hand_on = [&] {
    for (; handed < letters.size() && letters[handed].state != Letter::State::Waiting; ++handed) {
      Letter& letter = letters[handed];
      by_uid.erase(letter.uid);
      letter.plan.reset();
      if (letter.state == Letter::State::Absent) continue;
      on_message({folder, letter.uid, uid_validity, std::move(letter.flags), letter.size, std::move(letter.parsed)});
    }
  };
  FetchPipeline fetches(session, kPartFetchesInFlight);
  const std::string whole = "(UID BODY.PEEK[])";
  // The structure command in flight and the letters its answers made so far.
  std::size_t next_chunk = 0;
  std::optional<std::size_t> structure_command;
  std::size_t chunk_first = 0;
  auto ask_structures = [&] {
    if (next_chunk == chunks.size()) return;
    structure_command = fetches.add({chunks[next_chunk++], "(UID FLAGS RFC822.SIZE BODYSTRUCTURE)"});
    chunk_first = letters.size();
  };
  auto ask_bodies = [&] {
    std::vector<uint32_t> run;
    auto end_run = [&] {
      if (!run.empty()) fetches.add({std::move(run), whole});
      run.clear();
    };
    for (std::size_t i = chunk_first; i < letters.size(); ++i) {
      const Letter& letter = letters[i];
      if (letter.plan) {
        end_run();
        fetches.add({{letter.uid}, letter.plan->fetch_items(), true});
      } else {
        run.push_back(letter.uid);
      }
    }
    end_run();
  };
  auto on_structure = [&](FetchAnswer&& answer) {
    Letter letter;
    letter.uid = answer.uid;
    letter.flags = flags_of(answer);
    if (const ImapValue* size = answer.find("RFC822.SIZE")) letter.size = parse_u64(size->text).value_or(0);
    if (const ImapValue* shape = answer.find("BODYSTRUCTURE"))
      if (auto root = parse_bodystructure(*shape)) letter.plan = plan_parts(*root);
    by_uid.emplace(letter.uid, letters.size());
    letters.push_back(std::move(letter));
  };
  auto on_body = [&](FetchAnswer&& answer) {
    auto at = by_uid.find(answer.uid);
    if (at == by_uid.end()) return;
    Letter& letter = letters[at->second];
    const ImapValue* body = answer.find("BODY[]");
    if (body && body->is_string()) {
      letter.parsed = parse_message(body->text);
      letter.state = Letter::State::Ready;
    } else if (letter.plan && !body) {
      std::optional<ParsedMessageSync> parsed;
      if (auto rebuilt = rebuild_letter(*letter.plan, answer)) {
        LeftOutParts left_out{std::move(rebuilt->left_out_sizes)};
        ParsedMessageSync from_parts = parse_message(rebuilt->bytes, &left_out);
        if (left_out.used == left_out.sizes.size()) parsed = std::move(from_parts);
      }
      if (parsed) {
        letter.parsed = std::move(*parsed);
        letter.state = Letter::State::Ready;
      } else {
        // Parts that do not make the letter again: it comes whole.
        letter.plan.reset();
        fetches.add({{letter.uid}, whole});
      }
    } else {
      letter.state = Letter::State::Absent;
      absent.insert(letter.uid);
    }
    hand_on();
  };
  ask_structures();
  fetches.run(
      [&](std::size_t command, FetchAnswer&& answer) {
        if (command == structure_command) on_structure(std::move(answer));
        else on_body(std::move(answer));
      },
      [&](std::size_t command, uint32_t uid) {
        absent.insert(uid);
        if (command == structure_command) return;
        auto at = by_uid.find(uid);
        if (at == by_uid.end()) return;
        letters[at->second].state = Letter::State::Absent;
        hand_on();
      },
      [&](std::size_t, uint32_t uid) {
        // The server would not give the parts (a part it cannot decode, say): the letter comes whole.
        auto at = by_uid.find(uid);
        if (at == by_uid.end()) return;
        letters[at->second].plan.reset();
        fetches.add({{uid}, whole});
      },
      [&](std::size_t command) {
        if (command != structure_command) return;
        ask_bodies();
        ask_structures();
      });
  hand_on();
  std::vector<uint32_t> in_order;
  for (uint32_t uid : uids)
    if (absent.erase(uid)) in_order.push_back(uid);
  return in_order;
}

}  // namespace

std::vector<uint32_t> imap_fetch_messages_each(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                               const std::vector<uint32_t>& uids,
                                               const std::function<void(ImapMessage&&)>& on_message) {
  // Without BINARY the decoded size of a part left out could not be told exactly.
  if (!session.binary) return fetch_messages_whole(session, folder, uid_validity, uids, on_message);
  return fetch_messages_by_parts(session, folder, uid_validity, uids, on_message);
}

std::vector<ImapMessage> imap_fetch_messages(ImapSession& session, const std::string& folder, uint32_t uid_validity,
                                             const std::vector<uint32_t>& uids, std::vector<uint32_t>* missing) {
  std::vector<ImapMessage> messages;
  auto absent = imap_fetch_messages_each(session, folder, uid_validity, uids,
                                         [&](ImapMessage&& m) { messages.push_back(std::move(m)); });
  if (missing) *missing = std::move(absent);
  return messages;
}

void imap_sync_each(ImapSession& session, const std::vector<FolderCursor>& cursors,
                    const std::vector<std::string>& skip, const std::vector<std::string>& only, bool probe_inbox,
                    SyncSink& sink) {
  for (const auto& folder : imap_list_folders(session)) {
    if (!folder.selectable) continue;
    if (name_listed(skip, folder.name)) continue;
    if (!only.empty() && !name_listed(only, folder.name)) continue;
    FolderSync head;
    head.name = folder.name;
    std::tie(head.uid_validity, head.uids) = imap_folder_uids(session, folder.name);
    const uint32_t threshold = sync_threshold(cursors, folder.name, head.uid_validity);
    std::vector<uint32_t> chosen = choose_new_uids(head.uids, threshold);
    if (!chosen.empty() || probe_inbox) head.inbox_uids = gmail_inbox_uids(session, head.uids.size());
    if (threshold > 0 &&
        std::any_of(head.uids.begin(), head.uids.end(), [&](uint32_t uid) { return uid <= threshold; }))
      head.known_flags = imap_known_flags(session, threshold);
    const uint32_t uid_validity = head.uid_validity;
    sink.folder_begin(std::move(head));
    sink.expecting(chosen.size());
    auto missing = imap_fetch_messages_each(session, folder.name, uid_validity, chosen,
                                            [&](ImapMessage&& m) { sink.message(std::move(m)); });
    sink.folder_end(missing);
  }
}

namespace {
class GatheringSink : public SyncSink {
 public:
  void folder_begin(FolderSync&& head) override { folders.push_back(std::move(head)); }
  void message(ImapMessage&& m) override { folders.back().messages.push_back(std::move(m)); }
  void folder_end(const std::vector<uint32_t>& missing) override { folders.back().missing_uids = missing; }
  std::vector<FolderSync> folders;
};
}  // namespace

std::vector<FolderSync> imap_sync(ImapSession& session, const std::vector<FolderCursor>& cursors,
                                  const std::vector<std::string>& skip, const std::vector<std::string>& only,
                                  bool probe_inbox) {
  GatheringSink sink;
  imap_sync_each(session, cursors, skip, only, probe_inbox, sink);
  return std::move(sink.folders);
}

void imap_older_each(ImapSession& session, const std::string& folder, uint32_t before, uint64_t limit, SyncSink& sink) {
  FolderSync head;
  head.name = folder;
  std::tie(head.uid_validity, head.uids) = imap_folder_uids(session, folder);
  std::vector<uint32_t> chosen = choose_older_uids(head.uids, before, limit);
  head.inbox_uids = gmail_inbox_uids(session, head.uids.size());
  const uint32_t uid_validity = head.uid_validity;
  sink.folder_begin(std::move(head));
  sink.expecting(chosen.size());
  auto missing = imap_fetch_messages_each(session, folder, uid_validity, chosen,
                                          [&](ImapMessage&& m) { sink.message(std::move(m)); });
  sink.folder_end(missing);
}

FolderSync imap_older(ImapSession& session, const std::string& folder, uint32_t before, uint64_t limit) {
  GatheringSink sink;
  imap_older_each(session, folder, before, limit, sink);
  return std::move(sink.folders.front());
}

}  // namespace pelmora::mail
