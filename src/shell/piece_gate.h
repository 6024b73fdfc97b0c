#pragma once
// The pieces of one streamed answer between the worker that makes them and the page that
// takes them. The worker waits for room before each piece, so the pieces held never
// exceed the bound whatever the page's pace; the main thread counts a piece out once the
// page has it. A piece's buffer, once its text is copied into the answer's parts, goes
// back to the worker for the next piece. Thread-safe; no GTK.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace pelmora::shell {

// Pieces of about 4 MiB: two in flight let the worker write one while the page takes the other.
inline constexpr std::size_t kPiecesInFlight = 2;

class PieceGate {
 public:
  explicit PieceGate(std::size_t bound = kPiecesInFlight);

  // Worker: waits until fewer than the bound are held, then counts one more. False, at
  // once, when the answer is closed: nobody takes its pieces any more.
  bool wait_for_room();
  // Main thread: `pieces` went to the page (or will go with the next part).
  void taken(std::size_t pieces);
  // Main thread: the answer is gone (ended, failed, its window closed, left untaken).
  void close();

  // Main thread: a piece's buffer whose text was copied out; the worker takes it back.
  void give_back(std::string buffer);
  // Worker: the buffer given back, emptied, or an empty string.
  std::string spare();

  std::size_t held() const;
  std::size_t bound() const { return bound_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable room_;
  const std::size_t bound_;
  std::size_t held_ = 0;
  bool closed_ = false;
  std::string spare_;
};

}  // namespace pelmora::shell
