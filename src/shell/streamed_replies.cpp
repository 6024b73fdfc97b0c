#include "shell/streamed_replies.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pelmora::shell {

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

StreamedReplies::StreamedReplies(size_t part_bytes, Clock::duration keep_for)
    : part_bytes_(part_bytes), keep_for_(keep_for) {
  if (part_bytes_ < 4) throw std::invalid_argument("reply parts need room for a UTF-8 sequence");
}

StreamedReplies::~StreamedReplies() {
  for (auto& [id, stream] : streams_) stream.gate->close();
}

std::string StreamedReplies::open(const std::string& owner, Clock::time_point now, size_t pieces) {
  drop_stale(now);
  std::string id = "s" + std::to_string(next_id_++);
  Stream stream;
  stream.owner = owner;
  stream.touched = now;
  stream.gate = std::make_shared<PieceGate>(pieces);
  streams_.emplace(id, std::move(stream));
  return id;
}

std::shared_ptr<PieceGate> StreamedReplies::gate(std::string_view id) const {
  auto it = streams_.find(id);
  return it == streams_.end() ? nullptr : it->second.gate;
}

void StreamedReplies::add(std::string_view id, std::string_view text) {
  auto it = streams_.find(id);
  if (it == streams_.end() || it->second.failure || it->second.finished) return;
  append(it->second, text);
  serve(it);
}

void StreamedReplies::add_piece(std::string_view id, std::string_view text) {
  auto it = streams_.find(id);
  if (it == streams_.end() || it->second.failure || it->second.finished) return;
  Stream& stream = it->second;
  const uint64_t start = stream.added;
  append(stream, text);
  stream.pieces.push_back({start, stream.added});
  count_out(stream);
  serve(it);
}

void StreamedReplies::append(Stream& stream, std::string_view text) {
  stream.added += text.size();
  while (!text.empty()) {
    if (stream.parts.empty() || stream.parts.back().size() >= part_bytes_) {
      // A sequence cut by the full part moves whole into the next one (the last part has
      // not gone out yet: only parts with one after them, or the last of an ended answer, do).
      std::string next;
      if (!stream.parts.empty() && continuation_byte(text.front())) {
        std::string& full = stream.parts.back();
        size_t lead = full.size();
        while (lead > 0 && continuation_byte(full[lead - 1])) --lead;
        if (lead > 1) {
          next = full.substr(lead - 1);
          full.resize(lead - 1);
        }
      }
      stream.parts.push_back(std::move(next));
    }
    std::string& part = stream.parts.back();
    size_t take = std::min(part_bytes_ - part.size(), text.size());  // a carried sequence is under 4 bytes
    part.append(text.substr(0, take));
    text.remove_prefix(take);
  }
}

void StreamedReplies::count_out(Stream& stream) {
  // The last part waits for what follows it; a piece whose untaken bytes all sit there
  // is counted out, or a maker waiting for room would wait for itself.
  const uint64_t last_start = stream.parts.empty() ? stream.added : stream.added - stream.parts.back().size();
  const size_t out = std::erase_if(stream.pieces, [&](const HeldPiece& piece) {
    return piece.end <= stream.taken || std::max(piece.start, stream.taken) >= last_start;
  });
  if (out > 0) stream.gate->taken(out);
}

void StreamedReplies::finish(std::string_view id) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  it->second.finished = true;
  serve(it);
}

void StreamedReplies::fail(std::string_view id, std::string error) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  it->second.failure = std::move(error);
  it->second.parts.clear();
  it->second.gate->close();  // its pieces are void: the maker hands on no more
  serve(it);
}

void StreamedReplies::take(const std::string& owner, std::string_view id, size_t index, Clock::time_point now,
                           Waiter waiter) {
  drop_stale(now);
  auto it = streams_.find(id);
  if (it == streams_.end() || it->second.owner != owner || index < it->second.first ||
      index > it->second.first + it->second.parts.size()) {
    waiter(Answer{});
    return;
  }
  Stream& stream = it->second;
  stream.touched = now;
  while (stream.first < index) {
    stream.taken += stream.parts.front().size();
    stream.parts.pop_front();
    ++stream.first;
  }
  count_out(stream);
  if (stream.waiter) std::exchange(stream.waiter, nullptr)(Answer{});  // an earlier request, given up for this one
  stream.waiter = std::move(waiter);
  serve(it);
}

void StreamedReplies::serve(Streams::iterator it) {
  Stream& stream = it->second;
  if (!stream.waiter) return;
  Answer answer;
  if (stream.failure) {
    answer = {Answer::Kind::failed, *stream.failure};
  } else if (stream.parts.size() > 1 || (stream.finished && !stream.parts.empty())) {
    // A part goes once another follows it, or it is the last: the page takes few, large
    // parts, each whole text.
    answer = {Answer::Kind::part, std::move(stream.parts.front())};
    stream.parts.pop_front();
    ++stream.first;
    stream.taken += answer.text.size();
    count_out(stream);
  } else if (stream.parts.empty() && stream.finished) {
    answer = {Answer::Kind::end, {}};
  } else {
    return;
  }
  Waiter waiter = std::exchange(stream.waiter, nullptr);
  if (answer.kind != Answer::Kind::part) erase(it);
  waiter(std::move(answer));
}

StreamedReplies::Streams::iterator StreamedReplies::erase(Streams::iterator it) {
  it->second.gate->close();  // a maker waiting for room goes on: nobody takes its pieces
  return streams_.erase(it);
}

void StreamedReplies::drop_owner(const std::string& owner) {
  for (auto it = streams_.begin(); it != streams_.end();) {
    if (it->second.owner != owner) {
      ++it;
      continue;
    }
    Waiter waiter = std::move(it->second.waiter);
    it = erase(it);
    if (waiter) waiter(Answer{});
  }
}

void StreamedReplies::drop_stale(Clock::time_point now) {
  for (auto it = streams_.begin(); it != streams_.end();) {
    if (it->second.waiter || now - it->second.touched <= keep_for_) {
      ++it;
      continue;
    }
    it = erase(it);
  }
}

size_t StreamedReplies::held_bytes() const {
  size_t bytes = 0;
  for (const auto& [id, stream] : streams_)
    for (const auto& part : stream.parts) bytes += part.size();
  return bytes;
}

}  // namespace pelmora::shell
