/*
 * Finds message ranges in an mbox by byte offsets, without keeping the bytes. feed() tracks the
 * start of each line and end_line() files the finished line under a piece; closed pieces can be
 * taken between chunks, and finish() comes last, once. drop_quotes() then works on a piece's
 * bytes.
 */
#include "import/import_mbox.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pelmora::mail {

namespace {
constexpr std::string_view kFrom = "From ";
}

std::optional<std::size_t> from_line_quotes(std::string_view line) {
  std::size_t quotes = line.find_first_not_of('>');
  // The npos test comes first, as substr would throw on it: an empty line or one of only ">" has
  // no other character. ">>From x" gives 2.
  if (quotes == std::string_view::npos || line.substr(quotes, kFrom.size()) != kFrom) return std::nullopt;
  return quotes;
}

void MboxScanner::feed(std::string_view chunk) {
  const char* data = chunk.data();
  const std::size_t size = chunk.size();
  std::size_t at = 0;
  while (at < size) {
    // Only the start of a line decides what it is, and it may straddle two chunks.
    while (prefix_ != Prefix::Decided && at < size && data[at] != '\n') {
      const char c = data[at];
      if (prefix_ == Prefix::Quotes && c == '>') {
        ++quotes_;
        ++at;
        continue;
      }
      // A later ">" no longer counts as a quote. With the state in members, "Fr" and "om " in two
      // chunks still match.
      prefix_ = Prefix::Word;
      if (c == kFrom[matched_]) {
        ++at;
        if (++matched_ == kFrom.size()) {
          from_ = true;
          prefix_ = Prefix::Decided;
        }
      } else {
        prefix_ = Prefix::Decided;
      }
    }
    const void* lf = std::memchr(data + at, '\n', size - at);
    if (!lf) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    end_line(offset_ + at);
  }
  offset_ += size;
}

void MboxScanner::end_line(uint64_t end) {
  if (from_ && quotes_ == 0) {
    // A separator right after a separator leaves an empty message: its entry is reused,
    // so a file of nothing but separators holds one entry, not one per line.
    if (open_ && pieces_.back().begin == pieces_.back().end) pieces_.back() = {end, end, {}};
    else pieces_.push_back({end, end, {}});
    open_ = true;
  } else {
    // Text before any separator gets a piece of its own.
    if (!open_) {
      pieces_.push_back({line_start_, line_start_, {}});
      open_ = true;
    }
    if (from_) pieces_.back().dropped.push_back(line_start_);
    pieces_.back().end = end;
  }
  line_start_ = end;
  prefix_ = Prefix::Quotes;
  quotes_ = matched_ = 0;
  from_ = false;
}

std::vector<MboxPiece> MboxScanner::finish() {
  // A last line without LF is closed here.
  if (line_start_ < offset_) end_line(offset_);
  std::erase_if(pieces_, [](const MboxPiece& p) { return p.begin == p.end; });
  return std::move(pieces_);
}

std::vector<MboxPiece> MboxScanner::take_closed() {
  std::vector<MboxPiece> closed;
  if (pieces_.size() < 2) return closed;
  // The last piece stays, as the next line may extend it or reuse its entry.
  const auto last = pieces_.end() - 1;
  closed.assign(std::make_move_iterator(pieces_.begin()), std::make_move_iterator(last));
  pieces_.erase(pieces_.begin(), last);
  std::erase_if(closed, [](const MboxPiece& p) { return p.begin == p.end; });
  return closed;
}

void drop_quotes(std::string& bytes, const MboxPiece& piece) {
  if (piece.dropped.empty()) return;
  // For "a\n>From b" with 2 dropped, the six bytes from 3 move to 2 and the size goes from 9 to 8.
  std::size_t write = static_cast<std::size_t>(piece.dropped.front() - piece.begin);
  for (std::size_t k = 0; k < piece.dropped.size(); ++k) {
    std::size_t from = static_cast<std::size_t>(piece.dropped[k] - piece.begin) + 1;
    std::size_t to =
        k + 1 < piece.dropped.size() ? static_cast<std::size_t>(piece.dropped[k + 1] - piece.begin) : bytes.size();
    std::memmove(bytes.data() + write, bytes.data() + from, to - from);
    write += to - from;
  }
  bytes.resize(write);
}

}  // namespace pelmora::mail
