#pragma once
// Requests too large to post as one message: the page sends the JSON text of the
// arguments in pieces and the shell joins them per window before handling the call.
// Plain bookkeeping, no GTK; runs on the main thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "support/json.h"

namespace pelmora::shell {

// Above this many bytes the page sends a request's arguments in pieces of at most this size.
inline constexpr size_t kRequestPartBytes = size_t{4} << 20;
// What all unfinished requests together may hold.
inline constexpr size_t kRequestMaxBytes = size_t{1} << 30;
// The page's message carrying one piece; the shell answers it beside the IPC policy.
inline constexpr std::string_view kRequestPartCommand = "@request_part";
inline constexpr std::string_view kRequestTooLarge = "La petición es demasiado grande.";
inline constexpr std::string_view kRequestBroken = "La petición llegó incompleta.";

// One piece as posted: {id, index, count, text}, and the command's name in the first.
struct RequestPiece {
  std::string id;
  size_t index = 0;
  size_t count = 0;
  std::string cmd;
  std::string text;
};

// The small fields of a piece's arguments and its text, read apart; none when malformed.
std::optional<RequestPiece> read_request_piece(const Json& args, std::string text);

class RequestParts {
 public:
  using Clock = std::chrono::steady_clock;

  // More pieces are due: the page gets a plain ok.
  struct Waiting {};
  // The last piece came: the call as if it had been posted whole.
  struct Joined {
    std::string cmd;
    std::string args_text;
  };
  // The request is dropped; the text is the failure the page sees.
  struct Refused {
    std::string_view error;
  };
  using Step = std::variant<Waiting, Joined, Refused>;

  explicit RequestParts(size_t part_bytes = kRequestPartBytes, size_t max_bytes = kRequestMaxBytes,
                        Clock::duration keep_for = std::chrono::minutes(2));

  // Pieces of one request come from one owner in order, starting at 0; anything
  // else drops what that owner had of the request.
  Step offer(const std::string& owner, RequestPiece piece, Clock::time_point now);

  // The window is gone: whatever it had begun goes with it.
  void drop_owner(const std::string& owner);
  // Drops requests that have not moved on for longer than the keeping time.
  void drop_stale(Clock::time_point now);

  size_t pending() const { return pending_.size(); }
  size_t held_bytes() const { return held_bytes_; }
  Clock::duration keep_for() const { return keep_for_; }

 private:
  struct Pending {
    std::string cmd;
    size_t count = 0;
    size_t next = 0;
    std::string text;
    Clock::time_point touched;
  };
  using Key = std::pair<std::string, std::string>;  // owner, the page's id

  void drop(std::map<Key, Pending>::iterator it);
  // Drops every request for which `gone(key, pending)` holds.
  template <typename Gone>
  void drop_where(Gone gone) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      auto here = it++;
      if (gone(here->first, here->second)) drop(here);
    }
  }

  size_t part_bytes_;
  size_t max_bytes_;
  Clock::duration keep_for_;
  size_t held_bytes_ = 0;
  std::map<Key, Pending> pending_;
};

}  // namespace pelmora::shell
