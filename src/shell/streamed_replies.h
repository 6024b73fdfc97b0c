#pragma once
// Answers handed on while they are made: a command writes its answer in pieces on a
// worker, the shell keeps each piece until the page takes it, and the page asks for them
// in order, waiting for the next when it is not made yet. A piece taken is dropped, so
// the shell holds only what the page has not taken. Plain bookkeeping, no GTK; runs on
// the main thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/piece_gate.h"
#include "shell/reply_parts.h"

namespace pelmora::shell {

class StreamedReplies {
 public:
  using Clock = std::chrono::steady_clock;

  // What a request for a part gets: a part of the answer, its end (every part was taken),
  // the failure that voided it, or nothing when the window has no such answer.
  struct Answer {
    enum class Kind { part, end, failed, unknown };
    Kind kind = Kind::unknown;
    std::string text;
  };
  using Waiter = std::function<void(Answer)>;

  explicit StreamedReplies(size_t part_bytes = kReplyPartBytes, Clock::duration keep_for = std::chrono::minutes(2));
  // Makers still waiting for room go on: nobody takes their pieces any more.
  ~StreamedReplies();
  StreamedReplies(const StreamedReplies&) = delete;
  StreamedReplies& operator=(const StreamedReplies&) = delete;

  // A new answer for `owner`; its id is what the page asks with. At most `pieces` of it
  // are held at a time (see gate).
  std::string open(const std::string& owner, Clock::time_point now, size_t pieces = kPiecesInFlight);
  // The gate its maker waits at before each piece; none when there is no such answer.
  // It closes when the answer goes, for whatever reason.
  std::shared_ptr<PieceGate> gate(std::string_view id) const;
  // More of the answer, cut into parts of at most part_bytes (never inside a UTF-8 sequence).
  void add(std::string_view id, std::string_view text);
  // A piece its maker counted in at the gate: counted out once the page has taken its
  // bytes, or all but those in the last part, which goes with the next text or the end.
  void add_piece(std::string_view id, std::string_view text);
  // Every part has been added.
  void finish(std::string_view id);
  // The answer is void: whoever asks next gets the failure, and nothing more.
  void fail(std::string_view id, std::string error);

  // Part `index` (asked in order, from 0) for the owner the answer was opened for: answered
  // at once when it is made or the answer has ended, else when it comes. Asking for a part
  // drops the ones before it.
  void take(const std::string& owner, std::string_view id, size_t index, Clock::time_point now, Waiter waiter);
  bool has(std::string_view id) const { return streams_.find(id) != streams_.end(); }

  // The window is gone: its answers go with it, and a waiting request gets nothing.
  void drop_owner(const std::string& owner);
  // Drops answers the page has not asked about for longer than the keeping time.
  void drop_stale(Clock::time_point now);

  size_t held() const { return streams_.size(); }
  Clock::duration keep_for() const { return keep_for_; }
  // Bytes made and not taken yet, over every answer.
  size_t held_bytes() const;

 private:
  struct Stream {
    std::string owner;
    std::deque<std::string> parts;
    size_t first = 0;  // index of parts.front()
    std::shared_ptr<PieceGate> gate;
    uint64_t added = 0, taken = 0;  // bytes added, and given to the page
    struct HeldPiece {
      uint64_t start, end;
    };
    std::vector<HeldPiece> pieces;  // not counted out yet
    bool finished = false;
    std::optional<std::string> failure;
    Waiter waiter;  // a request for part `first + parts.size()`, made before that part was
    Clock::time_point touched;
  };
  using Streams = std::map<std::string, Stream, std::less<>>;
  // Answers the waiting request when it can be answered now.
  void serve(Streams::iterator it);
  void append(Stream& stream, std::string_view text);
  // Counts out the pieces whose bytes the page has, but for the last part's.
  static void count_out(Stream& stream);
  using HeldPiece = Stream::HeldPiece;
  Streams::iterator erase(Streams::iterator it);

  size_t part_bytes_;
  Clock::duration keep_for_;
  uint64_t next_id_ = 1;
  Streams streams_;
};

}  // namespace pelmora::shell
