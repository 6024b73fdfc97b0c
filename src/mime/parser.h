#pragma once
// Raw RFC 5322 bytes to a ParsedMessage: GMime splits the tree and decodes the
// transfer encodings; this layer decides headers, bodies, parts, names and PGP.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "mime/message_types.h"

namespace pelmora::mail {

// Initialises GMime once; safe to call any number of times from any thread.
void init_mime();

enum class ParseFailure { Empty, NotMime };
std::string parse_error_text(ParseFailure failure);

// How a part's bytes are kept: decoded in `data`, or, where the message holds them as
// base64 that encoding the decoded bytes would give back, as that text (`base64`).
enum class PartData { Decoded, Base64 };

// The full record, or why the bytes are no message.
std::variant<ParsedMessage, ParseFailure> parse_mime_message(std::string_view bytes,
                                                             PartData part_data = PartData::Decoded);
// Decoded sizes of the byte parts whose bodies were left out of the letter's bytes, by
// part path as IMAP numbers them ("2", "1.3"); `used` counts those a part summary took.
struct LeftOutParts {
  std::map<std::string, uint64_t> sizes;
  std::size_t used = 0;
};

// The sync form; bytes that are no message give the empty record.
ParsedMessageSync parse_message(std::string_view bytes, LeftOutParts* left_out = nullptr);

// True when the subject, a From address, the date, a body or an attachment says something.
bool message_has_content(const ParsedMessage& message);
std::string make_preview(const std::optional<std::string>& text);

// Decoding steps, exposed for their tests.
std::string decode_encoded_words(std::string_view text);
std::string decode_charset(std::string_view charset, std::string_view bytes);
std::optional<std::string> decode_base64_text(std::string_view text);
std::string decode_utf7(std::string_view text);
struct Rfc2231Piece {
  std::string value;
  bool encoded = false;
};
std::string decode_rfc2231(const std::vector<Rfc2231Piece>& pieces);

// A Content-Type or Content-Disposition value: lower-case type and subtype, parameter
// names in lower case, values unquoted but otherwise as written.
struct ContentField {
  std::string type;
  std::string subtype;
  std::vector<std::pair<std::string, std::string>> params;
};
ContentField parse_content_field(std::string_view value);
// The file name from a part's last Content-Disposition and Content-Type values.
std::optional<std::string> part_filename(const std::optional<ContentField>& disposition,
                                         const std::optional<ContentField>& content_type);

}  // namespace pelmora::mail
