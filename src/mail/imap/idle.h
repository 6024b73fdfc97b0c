#pragma once
// IDLE watchers: one thread per account that sits in IMAP IDLE on INBOX and tells
// every window through "mail://watch" when it listens ("idle"), when mail arrived
// ("arrived"), when it lost the session ("reconnecting") and when it ended
// ("stopped"). The watcher fetches nothing; the page fetches on "arrived". One
// "arrived" per account waits for the page's sync of that account (Watchers::synced):
// news heard meanwhile become one more "arrived" after it, however many there were.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mail/imap/imap_session.h"
#include "net/server_settings.h"
#include "support/json.h"

namespace pelmora::mail {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// One account's "arrived" that the page has not synced yet.
class ArrivalGate {
 public:
  ArrivalGate(std::string account_id, ServerSettings server, std::string username)
      : account_id_(std::move(account_id)), server_(std::move(server)), username_(std::move(username)) {}
  // News from the server: true when it is to be told now, false when an "arrived"
  // already waits for the page's sync.
  bool arrive();
  // The page synced the account: true when news came meanwhile (to be told now, and
  // waiting again).
  bool synced();
  bool watches(const ServerSettings& server, const std::string& username) const;
  const std::string& account_id() const { return account_id_; }

 private:
  const std::string account_id_;
  const ServerSettings server_;
  const std::string username_;
  std::mutex mutex_;
  bool pending_ = false;
  bool more_ = false;
};

// The waits of a watcher. The program uses the defaults; tests shorten them.
struct WatchTiming {
  // Back-off after consecutive failed attempts, the last entry repeating.
  std::vector<std::chrono::milliseconds> backoff{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000),
                                                 std::chrono::milliseconds(15000), std::chrono::milliseconds(30000),
                                                 std::chrono::milliseconds(60000)};
  // IDLE is left and entered again after this long without a line from the server.
  std::chrono::milliseconds idle_renewal{540'000};
  // Waits are cut into slices of at most this, the stop flag checked before each.
  std::chrono::milliseconds slice{100};
  // Sleeps one slice; replaced by tests that record the waits.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Sleeps `total` in slices of at most timing.slice, checking the flag before each;
// answers false when it left early because the flag was set.
bool sliced_wait(std::chrono::milliseconds total, const std::atomic<bool>& stop, const WatchTiming& timing);

// The back-off before the attempt that follows `attempt` consecutive failures.
std::chrono::milliseconds backoff_for(const WatchTiming& timing, unsigned attempt);

// Managed state: the stop flag of each account's watcher, under one lock.
class Watchers {
 public:
  Watchers();
  ~Watchers();
  Watchers(const Watchers&) = delete;
  Watchers& operator=(const Watchers&) = delete;

  // Registers a fresh flag for the account; the flag it replaces is set.
  StopFlag replace(const std::string& account_id);
  // Removes and sets the account's flag; false when none was registered.
  bool stop(const std::string& account_id);
  // Sets every flag and forgets them all.
  void stop_all();
  // Removes the entry only if it still holds this flag (a thread that could not start).
  void forget(const std::string& account_id, const StopFlag& flag);

  // The gate of a starting watcher, with what tells its account's window.
  void keep_gate(std::shared_ptr<ArrivalGate> gate, std::function<void(const Json&)> tell);
  // A sync of this mailbox ended (well or not): each watcher of it may tell one more
  // "arrived" for news heard during the sync.
  void synced(const ServerSettings& server, const std::string& username);

  // Counts running watcher threads.
  struct Liveness {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
  };
  std::shared_ptr<Liveness> liveness() const { return liveness_; }

  // What new watchers wait.
  WatchTiming timing() const;

#ifdef PELMORA_TESTING
  void set_timing_for_tests(WatchTiming timing);
  // Waits until every watcher thread has ended; false when the time ran out.
  bool wait_all_ended(std::chrono::milliseconds timeout);
#endif

 private:
  WatchTiming timing_;
  std::mutex mutex_;
  std::map<std::string, StopFlag> flags_;
  struct GateEntry {
    std::shared_ptr<ArrivalGate> gate;
    std::function<void(const Json&)> tell;
  };
  std::map<std::string, GateEntry> gates_;
  std::shared_ptr<Liveness> liveness_;
};

// The emitted payload: {accountId, state, detail}.
Json watch_event(const std::string& account_id, const std::string& state, const std::optional<std::string>& detail);

// One account's watcher as its owner describes it.
struct WatchTarget {
  std::string account_id;
  ServerSettings server;
  std::string username;
  ImapCredential credential;                // the first login's
  std::function<ImapCredential()> refresh;  // set for OAuth grants: asked again before each login
  std::function<void(const Json&)> tell;    // one "mail://watch" payload; may throw
};

// Starts the account's watcher thread, stopping the one it replaces. Throws
// std::system_error when no thread can start.
void start_watcher(Watchers& watchers, WatchTarget target);

}  // namespace pelmora::mail
