#include "shell/request_parts.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace pelmora::shell {

std::optional<RequestPiece> read_request_piece(const Json& args, std::string text) {
  if (!args.is_object()) return std::nullopt;
  auto id = args.find("id");
  auto index = args.find("index");
  auto count = args.find("count");
  if (id == args.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
  auto whole = [](const Json& number) { return number.is_number_integer() && number.get<int64_t>() >= 0; };
  if (index == args.end() || !whole(*index) || count == args.end() || !whole(*count)) return std::nullopt;
  RequestPiece piece{id->get<std::string>(), index->get<size_t>(), count->get<size_t>(), {}, std::move(text)};
  if (piece.count == 0 || piece.index >= piece.count) return std::nullopt;
  if (auto cmd = args.find("cmd"); cmd != args.end()) {
    if (!cmd->is_string()) return std::nullopt;
    piece.cmd = cmd->get<std::string>();
  }
  // The first piece names the command, and only the first.
  if ((piece.index == 0) == piece.cmd.empty()) return std::nullopt;
  return piece;
}

RequestParts::RequestParts(size_t part_bytes, size_t max_bytes, Clock::duration keep_for)
    : part_bytes_(part_bytes), max_bytes_(max_bytes), keep_for_(keep_for) {
  if (part_bytes_ < 4) throw std::invalid_argument("request pieces need room for a UTF-8 sequence");
}

void RequestParts::drop(std::map<Key, Pending>::iterator it) {
  held_bytes_ -= it->second.text.size();
  pending_.erase(it);
}

RequestParts::Step RequestParts::offer(const std::string& owner, RequestPiece piece, Clock::time_point now) {
  drop_stale(now);
  Key key{owner, piece.id};
  auto it = pending_.find(key);
  if (piece.index == 0) {
    if (it != pending_.end()) drop(it);  // the page began this id again (a reload): the old one is void
    it = pending_.emplace(std::move(key), Pending{std::move(piece.cmd), piece.count, 0, {}, now}).first;
  } else if (it == pending_.end() || it->second.count != piece.count || it->second.next != piece.index) {
    if (it != pending_.end()) drop(it);
    return Refused{kRequestBroken};
  }
  Pending& pending = it->second;
  const size_t size = piece.text.size();
  if (size > part_bytes_ || held_bytes_ + size > max_bytes_) {
    drop(it);
    return Refused{kRequestTooLarge};
  }
  if (pending.next == 0 && pending.count > 1) {
    // Room for the whole request at once: growing by doubling copied what had come and
    // took fresh memory each time (tens of megabytes for a large save).
    pending.text.reserve(std::min(size * pending.count, max_bytes_ - held_bytes_));
  }
  if (pending.text.empty() && pending.count == 1) {
    pending.text = std::move(piece.text);
  } else {
    pending.text += piece.text;
  }
  held_bytes_ += size;
  pending.touched = now;
  if (++pending.next < pending.count) return Waiting{};
  Joined joined{std::move(pending.cmd), std::move(pending.text)};
  held_bytes_ -= joined.args_text.size();
  pending_.erase(it);
  return joined;
}

void RequestParts::drop_owner(const std::string& owner) {
  drop_where([&](const Key& key, const Pending&) { return key.first == owner; });
}

void RequestParts::drop_stale(Clock::time_point now) {
  drop_where([&](const Key&, const Pending& pending) { return now - pending.touched > keep_for_; });
}

}  // namespace pelmora::shell
