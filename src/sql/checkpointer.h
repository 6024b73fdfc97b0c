#pragma once
// Copies a database's write-ahead log back into the file on a thread of its own. SQLite
// does it inside the commit that takes the log past its threshold, so a large save kept
// the page waiting while tens of megabytes were copied and synced. The log holds every
// commit whole until then, so doing it later loses nothing.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace pelmora::sql {

class Checkpointer {
 public:
  // Log length, in pages, from which a commit asks for a copy (SQLite's own default).
  static constexpr int kPages = 1000;

  explicit Checkpointer(std::filesystem::path file);
  // Finishes a copy under way; one only asked for is left to the last connection's close.
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // From a commit (SQLite's WAL hook, on the writer's thread): the log now holds `pages`.
  void wrote(int pages);
  // Returns once every copy asked for so far has been made.
  void settle();
  // Copies made so far (tests).
  unsigned copies();

 private:
  void run();

  std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool busy_ = false;
  bool stopping_ = false;
  unsigned copies_ = 0;
  std::thread thread_;  // started at the first copy asked for
};

}  // namespace pelmora::sql
