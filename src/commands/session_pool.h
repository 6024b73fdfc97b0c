#pragma once
// Logged-in sessions kept a short while after a call, so the next call to the same
// mailbox skips the login. One session per place (one user's mailbox on one server):
// a second call for the place waits while the first holds it, because many servers
// lock the mailbox for as long as a session lasts. A kept session goes only to a call
// with the same key (server and credential), and is said goodbye to once it has idled
// too long, reached its age limit, or its owner's credential changed.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelmora {

struct SessionTiming {
  // Kept no longer than this after the call that used it last...
  std::chrono::milliseconds idle{20'000};
  // ...and never handed out again once this old.
  std::chrono::milliseconds lifetime{120'000};
};

struct SessionIdentity {
  std::string place;  // the mailbox: calls for one place run one at a time
  std::string key;    // only a call with the same key reuses the session; never empty
  std::string owner;  // the credential reference, for close_owner
  // The key without the owner: a session offered with no owner (an account's sign-in test,
  // before the account has a reference) goes to the first call that signs in the same way.
  std::string sign_in{};
};

template <typename Session>
class SessionPool {
 public:
  using Clock = std::chrono::steady_clock;
  // Ends a session politely (QUIT). With await false only says it, for the exit. Must not throw.
  using Goodbye = std::function<void(Session&, bool await)>;

  class Lease;

  explicit SessionPool(Goodbye goodbye, SessionTiming timing = {}) : goodbye_(std::move(goodbye)), timing_(timing) {}
  ~SessionPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (reaper_.joinable()) reaper_.join();
    for (Session& s : take_all_kept()) say_goodbye(s, true);
  }
  SessionPool(const SessionPool&) = delete;
  SessionPool& operator=(const SessionPool&) = delete;

  // Waits while another lease of the place is out. The lease carries the kept session
  // when its key matches and it is still fresh; a kept session that does not qualify is
  // said goodbye to first, so its server lets go of the mailbox before a new login.
  Lease take(const SessionIdentity& identity) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[identity.place];
    changed_.wait(lock, [&] { return !slot.busy; });
    slot.busy = true;
    slot.revoked = false;
    slot.lease_owner = identity.owner;
    Lease lease(this, identity);
    if (!slot.kept) return lease;
    Kept kept = std::move(*slot.kept);
    slot.kept.reset();
    const bool same =
        kept.identity.key == identity.key ||
        (kept.identity.owner.empty() && !kept.identity.sign_in.empty() && kept.identity.sign_in == identity.sign_in);
    if (same && !kept.doomed && Clock::now() < deadline(kept)) {
      lease.session_.emplace(std::move(kept.session));
      lease.born_ = kept.born;
      lease.reused_ = true;
      return lease;
    }
    lock.unlock();
    say_goodbye(kept.session, true);
    return lease;
  }

  // A session signed in outside a lease (an account's sign-in test), kept for the next call
  // with its key when its place is idle and holds none; said goodbye to otherwise.
  void offer(const SessionIdentity& identity, Session session) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[identity.place];
    if (slot.busy || slot.kept || stopping_) {
      lock.unlock();
      say_goodbye(session, true);
      return;
    }
    Clock::time_point now = Clock::now();
    slot.kept.emplace(Kept{std::move(session), identity, now, now});
    if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    lock.unlock();
    changed_.notify_all();
  }

  // Frees the place: a kept session is said goodbye to (before this returns) whatever its
  // key; waits first while a call holds the place.
  void release_place(const std::string& place) { take(SessionIdentity{place, {}, {}}); }

  // The credential under `owner` changed or went away: its kept sessions are ended soon
  // (by the pool's own thread) and a session now out on lease is not kept.
  void close_owner(const std::string& owner) {
    {
      std::lock_guard lock(mutex_);
      for (auto& [place, slot] : slots_) {
        if (slot.kept && slot.kept->identity.owner == owner) slot.kept->doomed = true;
        if (slot.busy && slot.lease_owner == owner) slot.revoked = true;
      }
    }
    changed_.notify_all();
  }

  // At exit: every idle kept session is told QUIT without waiting for the answer, and
  // nothing is kept from now on.
  void say_goodbye_now() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (Session& s : take_all_kept()) say_goodbye(s, false);
  }

  void set_timing(SessionTiming timing) {
    {
      std::lock_guard lock(mutex_);
      timing_ = timing;
    }
    changed_.notify_all();
  }

  std::size_t kept_count() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [place, slot] : slots_) n += slot.kept ? 1 : 0;
    return n;
  }

  class Lease {
   public:
    Lease(Lease&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)),
          identity_(std::move(other.identity_)),
          session_(std::move(other.session_)),
          born_(other.born_),
          reused_(other.reused_) {
      other.session_.reset();
    }
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // Neither kept nor ended: the session is dropped without a goodbye (after a failure).
    ~Lease() { release(); }

    // The session the lease holds; null until one is kept or held.
    Session* session() { return session_ ? &*session_ : nullptr; }
    // The session came from the pool, logged in by an earlier call.
    bool reused() const { return reused_; }
    // A session the caller opened itself.
    Session& hold(Session session) {
      session_.emplace(std::move(session));
      born_ = Clock::now();
      reused_ = false;
      return *session_;
    }
    // The held session is unusable: dropped without a goodbye.
    void drop() {
      session_.reset();
      reused_ = false;
    }
    // Back into the pool for the next call with the same key (ended instead when its
    // owner was closed meanwhile, or the pool is stopping).
    void keep() {
      if (!pool_ || !session_) return;
      SessionPool* pool = std::exchange(pool_, nullptr);
      pool->put_back(identity_, std::move(*session_), born_);
      session_.reset();
    }

   private:
    friend class SessionPool;
    Lease(SessionPool* pool, SessionIdentity identity) : pool_(pool), identity_(std::move(identity)) {}
    void release() {
      session_.reset();
      if (SessionPool* pool = std::exchange(pool_, nullptr)) pool->free_place(identity_.place);
    }

    SessionPool* pool_;
    SessionIdentity identity_;
    std::optional<Session> session_;
    Clock::time_point born_{};
    bool reused_ = false;
  };

 private:
  struct Kept {
    Session session;
    SessionIdentity identity;
    Clock::time_point born;
    Clock::time_point last_used;
    bool doomed = false;
  };
  struct Slot {
    bool busy = false;     // a lease is out, or the pool's thread is saying goodbye
    bool revoked = false;  // the lease out must not be kept
    std::string lease_owner;
    std::optional<Kept> kept;
  };

  Clock::time_point deadline(const Kept& k) const {
    return std::min(k.last_used + timing_.idle, k.born + timing_.lifetime);
  }

  void say_goodbye(Session& s, bool await) {
    try {
      goodbye_(s, await);
    } catch (...) {
      // The session ends with its socket either way.
    }
  }

  void free_place(const std::string& place) {
    {
      std::lock_guard lock(mutex_);
      Slot& slot = slots_[place];
      slot.busy = false;
      slot.revoked = false;
    }
    changed_.notify_all();
  }

  void put_back(const SessionIdentity& identity, Session session, Clock::time_point born) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[identity.place];
    if (slot.revoked || stopping_) {
      lock.unlock();
      say_goodbye(session, true);
      free_place(identity.place);
      return;
    }
    slot.kept.emplace(Kept{std::move(session), identity, born, Clock::now()});
    slot.busy = false;
    // The reaper starts with the first kept session: a pool never used keeps no thread, and a
    // process that forks (the PST reader's child) does so with no thread of the pool's mid-start.
    if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    lock.unlock();
    changed_.notify_all();
  }

  std::vector<Session> take_all_kept() {
    std::vector<Session> all;
    std::lock_guard lock(mutex_);
    for (auto& [place, slot] : slots_)
      if (slot.kept && !slot.busy) {
        all.push_back(std::move(slot.kept->session));
        slot.kept.reset();
      }
    return all;
  }

  // The pool's thread: ends kept sessions when they expire or are doomed, the place
  // held meanwhile so that no login to that mailbox starts before the goodbye is done.
  void reap() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      std::vector<std::pair<std::string, Session>> ending;
      std::optional<Clock::time_point> next;
      Clock::time_point now = Clock::now();
      for (auto& [place, slot] : slots_) {
        if (!slot.kept || slot.busy) continue;
        if (slot.kept->doomed || now >= deadline(*slot.kept)) {
          ending.emplace_back(place, std::move(slot.kept->session));
          slot.kept.reset();
          slot.busy = true;
        } else if (!next || deadline(*slot.kept) < *next) {
          next = deadline(*slot.kept);
        }
      }
      if (!ending.empty()) {
        lock.unlock();
        for (auto& [place, session] : ending) {
          say_goodbye(session, true);
          free_place(place);
        }
        lock.lock();
        continue;
      }
      if (next) changed_.wait_until(lock, *next);
      else changed_.wait(lock);
    }
  }

  Goodbye goodbye_;
  std::mutex mutex_;
  std::condition_variable changed_;
  SessionTiming timing_;
  bool stopping_ = false;
  std::map<std::string, Slot> slots_;  // a slot per place ever used: a handful of mailboxes
  std::thread reaper_;                 // started by the first put_back, under mutex_
};

}  // namespace pelmora
