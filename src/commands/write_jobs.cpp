/*
 * Keeps one process-wide table of running jobs, each with a cancelled flag, behind a single lock.
 * A WriteJob adds its name when built and removes it when destroyed; cancel_write_job sets the
 * flag, and the function that stop() returns reads it. A cancel that finds no running job waits in
 * a short queue, where the next job of that name uses it up and starts out cancelled.
 */
#include "commands/write_jobs.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace pelmora {

namespace {

struct Jobs {
  std::mutex lock;
  std::map<std::string, bool> running;  // name → cancelled
  // Cancels that came before their job started on a worker; a few are enough.
  std::deque<std::string> early;
};

constexpr std::size_t kEarlyKept = 16;

Jobs& jobs() {
  static Jobs all;
  return all;
}

}  // namespace

WriteJob::WriteJob(std::string name) : name_(std::move(name)) {
  if (name_.empty()) return;
  std::lock_guard guard(jobs().lock);
  auto& early = jobs().early;
  auto it = std::find(early.begin(), early.end(), name_);
  jobs().running[name_] = it != early.end();
  if (it != early.end()) early.erase(it);
}

WriteJob::~WriteJob() {
  if (name_.empty()) return;
  std::lock_guard guard(jobs().lock);
  jobs().running.erase(name_);
}

StopAsked WriteJob::stop() const {
  if (name_.empty()) return {};
  // Captures a copy of the name, not the guard, so the function may outlive the guard.
  return [name = name_] {
    std::lock_guard guard(jobs().lock);
    auto it = jobs().running.find(name);
    return it != jobs().running.end() && it->second;
  };
}

void cancel_write_job(const std::string& name) {
  std::lock_guard guard(jobs().lock);
  auto it = jobs().running.find(name);
  if (it != jobs().running.end()) {
    it->second = true;
    return;
  }
  if (name.empty()) return;
  jobs().early.push_back(name);
  // A seventeenth waiting name pushes out the oldest.
  if (jobs().early.size() > kEarlyKept) jobs().early.pop_front();
}

}  // namespace pelmora
