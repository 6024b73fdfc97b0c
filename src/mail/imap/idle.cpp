/*
 * Watches an account's INBOX with IMAP IDLE on a detached thread and tells the window when mail
 * arrives. start_watcher registers a stop flag and a gate with Watchers, then runs watch, which
 * logs in, selects INBOX and repeats idle_cycle until it is stopped or something fails; after a
 * failure it waits and logs in again. The gate holds back further arrivals until Watchers::synced
 * reports a finished sync. Flag, gate and liveness are shared pointers, so a thread may outlive
 * its entries in Watchers.
 */
#include "mail/imap/idle.h"

#include <algorithm>
#include <thread>

#include "mail/imap/imap_session.h"
#include "mail/imap/imap_syntax.h"
#include "net/connection.h"
#include "net/mail_error.h"

namespace pelmora::mail {

namespace {

void default_sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// What one watcher thread owns.
struct Watcher {
  WatchTarget target;  // its credential is kept for passwords; OAuth grants are refreshed before each login
  StopFlag stop;
  WatchTiming timing;
  std::shared_ptr<ArrivalGate> gate;
};

// Nothing may escape from here: an exception leaving the detached thread would end the process.
void emit(Watcher& w, const char* state, const std::optional<std::string>& detail = std::nullopt) {
  try {
    w.target.tell(watch_event(w.target.account_id, state, detail));
  } catch (...) {
    // No window to tell: the watcher goes on.
  }
}

// Whatever is not a MailError is reported as unreachable, with its own text as detail.
MailError as_mail_error(const std::exception& e) {
  if (auto m = dynamic_cast<const MailError*>(&e)) return *m;
  return mail_error(MailErrorCode::unreachable, e.what());
}

// One IDLE cycle on the selected INBOX: answers whether the server announced mail.
// `listening` is called once the server has accepted IDLE.
bool idle_cycle(ImapSession& session, const WatchTiming& timing, const std::function<void()>& listening) {
  set_read_timeout(session.connection, timing.idle_renewal);
  std::string tag = imap_send_tagged(session, "IDLE");
  // The renewal period plus the usual budget, so a full quiet wait still fits before the deadline.
  set_exchange_deadline(session.connection, timing.idle_renewal + exchange_budget());
  std::string first = read_reply_line(session.connection);
  if (first.empty() || first.front() != '+') {
    set_read_timeout(session.connection, kIoTimeout);
    throw mail_error(MailErrorCode::protocol, clip_detail(first, 160));
  }
  listening();
  bool news = false;
  std::optional<MailError> failure;
  for (;;) {
    std::string line;
    try {
      line = read_reply_line(session.connection);
    } catch (const MailError& e) {
      if (e.code != MailErrorCode::timeout) failure = e;  // a quiet renewal period ends without news
      break;
    }
    std::string upper = ascii_upper(line);
    if (upper.starts_with("* BYE")) {
      failure = mail_error(MailErrorCode::protocol, clip_detail(line, 160));
      break;
    }
    // "* 23 EXISTS" ends the wait with news; a line such as "* 5 EXPUNGE" is passed over.
    if (upper.find(" EXISTS") != std::string::npos || upper.find(" RECENT") != std::string::npos) {
      news = true;
      break;
    }
  }
  // Leaving IDLE: a failure here replaces the one met while waiting.
  set_read_timeout(session.connection, kIoTimeout);
  // The wait may have used up the earlier deadline, so the closing exchange gets a fresh one.
  set_exchange_deadline(session.connection, exchange_budget());
  write_line(session.connection, "DONE");
  if (failure) {
    // Errors in this last answer are dropped, so the caller sees the failure that ended the wait.
    try {
      imap_read_response(session, tag);
    } catch (const MailError&) {
    }
    throw *failure;
  }
  // Reading up to the tagged answer leaves the session ready for the next IDLE.
  imap_read_response(session, tag);
  return news;
}

void watch(std::shared_ptr<Watcher> w) {
  // Failed attempts in a row; only a server that accepted IDLE counts them anew, so a
  // server that lets us in but refuses IDLE is tried less and less often too.
  unsigned attempt = 0;
  const auto listening = [&attempt] { attempt = 0; };
  while (!w->stop->load()) {
    std::optional<ImapSession> session;
    try {
      if (w->target.refresh) w->target.credential = w->target.refresh();
      session.emplace(imap_login(w->target.server, w->target.username, w->target.credential));
    } catch (const std::exception& e) {
      emit(*w, "reconnecting", mail_error_text(as_mail_error(e)));
    }
    if (session) {
      try {
        imap_select(*session, "INBOX");
      } catch (const std::exception& e) {
        emit(*w, "reconnecting", mail_error_text(as_mail_error(e)));
        session.reset();
      }
    }
    if (session) {
      emit(*w, "idle");
      try {
        while (!w->stop->load()) {
          // The gate is asked only when there is news, and answers true only if no earlier arrival
          // is still waiting for a sync.
          if (idle_cycle(*session, w->timing, listening) && w->gate->arrive()) emit(*w, "arrived");
        }
        break;  // asked to stop between cycles: the session is released on the way out
      } catch (const std::exception& e) {
        emit(*w, "reconnecting", mail_error_text(as_mail_error(e)));
        session.reset();
      }
    }
    if (w->stop->load()) break;
    if (!sliced_wait(backoff_for(w->timing, attempt), *w->stop, w->timing)) break;
    // Stops at the last step: with three backoff values the waits use 0, 1, 2, 2 and so on.
    if (attempt + 1 < w->timing.backoff.size()) ++attempt;
  }
  emit(*w, "stopped");
}

}  // namespace

// Sleeps in slices so a stop is noticed soon: 250 ms with a 100 ms slice sleeps 100, 100 and 50.
// Answers false when stopped.
bool sliced_wait(std::chrono::milliseconds total, const std::atomic<bool>& stop, const WatchTiming& timing) {
  // At least 1 ms, as a zero slice would never use up the total.
  const auto slice = std::max(timing.slice, std::chrono::milliseconds(1));
  while (total.count() > 0) {
    if (stop.load()) return false;
    auto step = std::min(total, slice);
    (timing.sleep ? timing.sleep : default_sleep)(step);
    total -= step;
  }
  return !stop.load();
}

std::chrono::milliseconds backoff_for(const WatchTiming& timing, unsigned attempt) {
  if (timing.backoff.empty()) return std::chrono::milliseconds(0);
  return timing.backoff[std::min<std::size_t>(attempt, timing.backoff.size() - 1)];
}

Json watch_event(const std::string& account_id, const std::string& state, const std::optional<std::string>& detail) {
  Json j = Json::object();
  j["accountId"] = account_id;
  j["state"] = state;
  j["detail"] = detail ? Json(*detail) : Json(nullptr);
  return j;
}

// The first arrival answers true; later ones are only noted in more_ until the sync ends.
bool ArrivalGate::arrive() {
  std::lock_guard lock(mutex_);
  if (pending_) {
    more_ = true;
    return false;
  }
  pending_ = true;
  return true;
}

// True when mail came during the sync: the gate then stays pending for one more round, however
// many arrivals were noted.
bool ArrivalGate::synced() {
  std::lock_guard lock(mutex_);
  pending_ = more_;
  more_ = false;
  return pending_;
}

bool ArrivalGate::watches(const ServerSettings& server, const std::string& username) const {
  return server.host == server_.host && server.port == server_.port && username == username_;
}

void Watchers::keep_gate(std::shared_ptr<ArrivalGate> gate, std::function<void(const Json&)> tell) {
  // The id is copied first, because the gate is moved into the map below.
  const std::string id = gate->account_id();
  std::lock_guard lock(mutex_);
  gates_[id] = GateEntry{std::move(gate), std::move(tell)};
}

void Watchers::synced(const ServerSettings& server, const std::string& username) {
  // Entries are copied under the lock and told after it is released, so a tell that calls back
  // into Watchers does not block on it.
  std::vector<GateEntry> again;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, entry] : gates_)
      if (entry.gate->watches(server, username) && entry.gate->synced()) again.push_back(entry);
  }
  for (auto& entry : again) {
    try {
      entry.tell(watch_event(entry.gate->account_id(), "arrived", std::nullopt));
    } catch (...) {
      // No window to tell: the page's own polling syncs later.
    }
  }
}

Watchers::Watchers() : liveness_(std::make_shared<Liveness>()) {}

Watchers::~Watchers() {
  // Watchers end with the process; ask them to stop so none outlives the shell for long.
  std::lock_guard lock(mutex_);
  for (auto& [id, flag] : flags_) flag->store(true);
}

// An account has one registered flag: the previous watcher is told to stop, though its thread may
// run on briefly beside the new one.
StopFlag Watchers::replace(const std::string& account_id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  auto [it, inserted] = flags_.try_emplace(account_id, flag);
  if (!inserted) {
    it->second->store(true);
    it->second = flag;
  }
  return flag;
}

bool Watchers::stop(const std::string& account_id) {
  std::lock_guard lock(mutex_);
  auto it = flags_.find(account_id);
  if (it == flags_.end()) return false;
  it->second->store(true);
  flags_.erase(it);
  gates_.erase(account_id);
  return true;
}

void Watchers::stop_all() {
  std::lock_guard lock(mutex_);
  for (auto& [id, flag] : flags_) flag->store(true);
  flags_.clear();
  gates_.clear();
}

void Watchers::forget(const std::string& account_id, const StopFlag& flag) {
  std::lock_guard lock(mutex_);
  auto it = flags_.find(account_id);
  // Compares the flag itself, so a watcher that has since been replaced cannot remove its
  // successor's entry.
  if (it != flags_.end() && it->second == flag) flags_.erase(it);
}

WatchTiming Watchers::timing() const { return timing_; }

#ifdef PELMORA_TESTING
void Watchers::set_timing_for_tests(WatchTiming timing) { timing_ = std::move(timing); }

bool Watchers::wait_all_ended(std::chrono::milliseconds timeout) {
  std::unique_lock lock(liveness_->mutex);
  return liveness_->changed.wait_for(lock, timeout, [&] { return liveness_->running == 0; });
}
#endif

void start_watcher(Watchers& watchers, WatchTarget target) {
  const std::string account_id = target.account_id;
  auto w = std::make_shared<Watcher>(Watcher{std::move(target), nullptr, watchers.timing(), nullptr});
  w->gate = std::make_shared<ArrivalGate>(account_id, w->target.server, w->target.username);
  w->stop = watchers.replace(account_id);
  watchers.keep_gate(w->gate, w->target.tell);
  auto liveness = watchers.liveness();
  {
    std::lock_guard lock(liveness->mutex);
    // Counted before the thread starts, so its decrement cannot come first.
    ++liveness->running;
  }
  try {
    std::thread([w, liveness] {
      watch(w);
      std::lock_guard lock(liveness->mutex);
      --liveness->running;
      liveness->changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread will run, so the flag and the count are taken back before the error goes on.
    watchers.forget(account_id, w->stop);
    std::lock_guard lock(liveness->mutex);
    --liveness->running;
    throw;
  }
}

}  // namespace pelmora::mail
