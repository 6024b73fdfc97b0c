#include "shell/reply_parts.h"

#include <algorithm>
#include <stdexcept>

#include "support/json.h"

namespace pelmora::shell {

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Offsets where parts start: each part at most `part_bytes`, cut before a UTF-8
// lead byte so every part is valid text on its own.
std::vector<size_t> part_starts(const std::string& text, size_t part_bytes) {
  std::vector<size_t> starts;
  size_t at = 0;
  while (at < text.size()) {
    starts.push_back(at);
    size_t end = std::min(text.size(), at + part_bytes);
    if (end < text.size()) {
      size_t cut = end;
      while (cut > at && continuation_byte(text[cut])) --cut;
      if (cut > at) end = cut;
    }
    at = end;
  }
  return starts;
}

}  // namespace

ReplyParts::ReplyParts(size_t part_bytes, Clock::duration keep_for) : part_bytes_(part_bytes), keep_for_(keep_for) {
  if (part_bytes_ < 4) throw std::invalid_argument("reply parts need room for a UTF-8 sequence");
}

std::string ReplyParts::hand_out(const std::string& owner, std::string envelope, Clock::time_point now) {
  drop_stale(now);
  if (envelope.size() <= part_bytes_) return envelope;
  std::string id = "r" + std::to_string(next_id_++);
  Held held{owner, std::move(envelope), {}, {}, 0, now};
  held.starts = part_starts(held.envelope, part_bytes_);
  held.taken.assign(held.starts.size(), false);
  held.left = held.starts.size();
  size_t count = held.starts.size();
  held_.emplace(id, std::move(held));
  return Json{{"ok", true}, {"held", {{"id", id}, {"parts", count}}}}.dump();
}

std::optional<std::string> ReplyParts::take(const std::string& owner, std::string_view id, size_t index,
                                            Clock::time_point now) {
  drop_stale(now);
  auto it = held_.find(id);
  if (it == held_.end() || it->second.owner != owner) return std::nullopt;
  Held& held = it->second;
  if (index >= held.starts.size()) return std::nullopt;
  size_t begin = held.starts[index];
  size_t end = index + 1 < held.starts.size() ? held.starts[index + 1] : held.envelope.size();
  std::string part = held.envelope.substr(begin, end - begin);
  held.touched = now;
  if (!held.taken[index]) {
    held.taken[index] = true;
    if (--held.left == 0) held_.erase(it);
  }
  return part;
}

void ReplyParts::drop_owner(const std::string& owner) {
  std::erase_if(held_, [&](const auto& entry) { return entry.second.owner == owner; });
}

void ReplyParts::drop_stale(Clock::time_point now) {
  std::erase_if(held_, [&](const auto& entry) { return now - entry.second.touched > keep_for_; });
}

}  // namespace pelmora::shell
