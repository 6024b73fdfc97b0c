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
  void number(uint64_t value);
  // Small trees (signature states, PGP blocks) keep their own serialiser.
  void tree(const Json& value);
  // `"name":` for keys of our own, which never need escaping.
  void key(std::string_view name);
  // `,"name":`, for every key after an object's first.
  void field(std::string_view name);

  std::size_t mark() const { return out_.size(); }
  void truncate(std::size_t mark) { out_.resize(mark); }
  void reserve_more(std::size_t bytes) { out_.reserve(out_.size() + bytes); }

 private:
  void escaped(std::string_view valid_utf8);
  std::string& out_;
};

// One imported message as the page receives it; `folder` only for PST messages.
void write_imported_message(JsonTextWriter& out, const ParsedMessage& message,
                            const std::optional<std::string>& folder = std::nullopt);

// A message's sync form, as `serialize_parsed_field` writes it.
void write_parsed_sync(JsonTextWriter& out, const ParsedMessageSync& message);

}  // namespace pelmora::mail
