#pragma once
// mbox files in the mboxrd form: a message starts after a line beginning "From ",
// and a line that begins with one or more ">" before "From " lost one ">" on the way
// in. The file is scanned in chunks, so it never has to be held whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::mail {

// The count of ">" before "From " at the start of `line`; none when it is not such a line.
// 0 is a separator; the export quotes every such line with one more ">".
std::optional<std::size_t> from_line_quotes(std::string_view line);

// One message of an mbox: its byte range and the offsets of the ">" to leave out.
struct MboxPiece {
  uint64_t begin = 0, end = 0;
  std::vector<uint64_t> dropped;
};

// Finds the pieces of consecutive chunks of one file; pieces without bytes are left out.
class MboxScanner {
 public:
  void feed(std::string_view chunk);
  std::vector<MboxPiece> finish();
  // Hands over the pieces that later lines can no longer change (all but the last), so a
  // file of many small messages is handled chunk by chunk instead of held whole.
  std::vector<MboxPiece> take_closed();
  // Entries held so far (the last may still be empty).
  std::size_t held() const { return pieces_.size(); }

 private:
  void end_line(uint64_t end);
  enum class Prefix { Quotes, Word, Decided };
  std::vector<MboxPiece> pieces_;
  bool open_ = false;
  uint64_t offset_ = 0;  // of the next chunk
  uint64_t line_start_ = 0;
  Prefix prefix_ = Prefix::Quotes;
  std::size_t quotes_ = 0, matched_ = 0;
  bool from_ = false;
};

// Takes the dropped ">" out of `bytes`, which hold the piece's range from its begin.
void drop_quotes(std::string& bytes, const MboxPiece& piece);

}  // namespace pelmora::mail
