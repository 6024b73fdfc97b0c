#pragma once
// Header structures a letter may hold before GMime reads it. GMime's address parser
// recurses once per group ("name:"), so a field of nested groups from a stranger can
// overflow the stack; such fields, and fields past the other bounds, are read as empty.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::mail {

// Groups inside groups in one address field (none are legal; GMime recurses per level).
inline constexpr int kMaxGroupNesting = 8;
// Comments inside comments in one field.
inline constexpr int kMaxCommentNesting = 32;
// Bytes of one address field, its folding included.
inline constexpr std::size_t kMaxAddressFieldBytes = 1024 * 1024;

// True when an address field's value (From, To, Cc, Bcc, Reply-To, Sender) stays
// within the bounds above.
bool address_field_within_bounds(std::string_view value);

// The message with every address field past the bounds left empty, in every header
// block (the message's, each part's and each enclosed message's); nullopt when
// nothing had to change.
std::optional<std::string> bound_header_structures(std::string_view message);

}  // namespace pelmora::mail
