#pragma once
// The import's reply written straight as JSON text, message by message: a large
// import never holds a JSON tree of its messages, only the text the page receives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mime/message_types.h"
#include "support/json.h"

namespace pelmora::mail {

// Appends JSON to one string. Texts that are not valid UTF-8 are written with U+FFFD,
// as the tree forms do; the caller places commas and brackets.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string& out) : out_(out) {}

  void raw(std::string_view json) { out_.append(json); }
  void text(std::string_view value);
  void optional_text(const std::optional<std::string>& value);
  // A text its maker already made valid UTF-8 (a parsed message's bodies), written without
  // checking it again.
  void optional_valid_text(const std::optional<std::string>& value);
  void number(uint64_t value);
  // Small trees (signature states, PGP blocks) keep their own serialiser.
  void tree(const Json& value);
  // `"name":` for keys of our own, which never need escaping.
  void key(std::string_view name);
  // `,"name":`, for every key after an object's first.
  void field(std::string_view name);

  // Hands the text written so far on to `hand_on` once it reaches a piece's size, at the
  // points the writer's caller marks with may_hand_on (between messages). The string then
  // holds at most a piece and one message, whatever the answer's size.
  void hand_on_to(const TextPieces& hand_on, std::size_t piece_bytes = kTextPieceBytes) {
    hand_on_ = &hand_on;
    piece_bytes_ = piece_bytes;
  }
  void may_hand_on();
  // Hands on whatever is held, at the end of the answer.
  void hand_on_rest();

  // A place in the whole text, counting what was handed on.
  std::size_t mark() const { return handed_ + out_.size(); }
  // Takes the text back to `mark`; false, and nothing taken back, when part of it was
  // handed on already (the reader of the pieces then voids it by what follows).
  bool truncate(std::size_t mark);
  // Room ahead for a text kept whole; none is taken when it goes in pieces.
  void reserve_more(std::size_t bytes) {
    if (!hand_on_) out_.reserve(out_.size() + bytes);
  }

 private:
  void escaped(std::string_view valid_utf8);
  std::string& out_;
  const TextPieces* hand_on_ = nullptr;
  std::size_t piece_bytes_ = kTextPieceBytes;
  std::size_t handed_ = 0;
  std::string spare_;  // a handed-on piece's room, when its reader left it
};

// One imported message as the page receives it; `folder` only for PST messages. Its text
// and html go out unchecked, as both makers leave them valid UTF-8: the MIME parser checks
// or repairs each body once, the PST reader converts from UTF-16 or Latin-1.
void write_imported_message(JsonTextWriter& out, const ParsedMessage& message,
                            const std::optional<std::string>& folder = std::nullopt);

// A message's sync form, as `serialize_parsed_field` writes it.
void write_parsed_sync(JsonTextWriter& out, const ParsedMessageSync& message);

}  // namespace pelmora::mail
