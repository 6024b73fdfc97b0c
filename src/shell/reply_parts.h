#pragma once
// Answers too large to hand to WebKit as one string: the shell keeps them and the
// page takes them in parts. Plain bookkeeping, no GTK; runs on the main thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::shell {

// Above this many bytes an envelope goes out in parts of at most this size.
inline constexpr size_t kReplyPartBytes = size_t{4} << 20;
// The page's request for one part; the shell answers it beside the IPC policy.
inline constexpr std::string_view kReplyPartCommand = "@reply_part";

class ReplyParts {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReplyParts(size_t part_bytes = kReplyPartBytes, Clock::duration keep_for = std::chrono::minutes(2));

  // An envelope up to the bound comes back as is; a larger one is kept for `owner`
  // and the answer is {"ok":true,"held":{"id":"...","parts":N}}.
  std::string hand_out(const std::string& owner, std::string envelope, Clock::time_point now);

  // Part `index` of reply `id`, only for the owner that was handed the reply.
  // The reply is dropped once every part has been taken.
  std::optional<std::string> take(const std::string& owner, std::string_view id, size_t index, Clock::time_point now);

  // The window is gone: whatever it had not taken goes with it.
  void drop_owner(const std::string& owner);
  // Drops replies nobody has asked about for longer than the keeping time.
  void drop_stale(Clock::time_point now);

  size_t held() const { return held_.size(); }
  Clock::duration keep_for() const { return keep_for_; }

 private:
  struct Held {
    std::string owner;
    std::string envelope;
    std::vector<size_t> starts;  // byte offset of each part; parts never split a UTF-8 sequence
    std::vector<bool> taken;
    size_t left = 0;
    Clock::time_point touched;
  };

  size_t part_bytes_;
  Clock::duration keep_for_;
  uint64_t next_id_ = 1;
  std::map<std::string, Held, std::less<>> held_;
};

}  // namespace pelmora::shell
