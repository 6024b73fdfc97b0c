#pragma once
// Long file writes the page can stop: each runs under a job name the page chose, and a
// cancel for that name reaches it between pieces. Shared by the backup and export commands.
#include <string>

#include "support/atomic_file.h"

namespace pelmora {

// While alive, `stop()` answers whether the page cancelled this job; the job is
// forgotten when the guard goes. An empty name can never be cancelled.
class WriteJob {
 public:
  explicit WriteJob(std::string name);
  ~WriteJob();
  WriteJob(const WriteJob&) = delete;
  WriteJob& operator=(const WriteJob&) = delete;

  StopAsked stop() const;

 private:
  std::string name_;
};

// Marks the job cancelled. One not started yet is remembered (the last few such), so a
// cancel that overtakes its write on the way to a worker still stops it.
void cancel_write_job(const std::string& name);

}  // namespace pelmora
