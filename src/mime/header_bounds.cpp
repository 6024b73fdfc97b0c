/*
 * Scans raw message bytes line by line, finds address fields in header blocks and blanks those
 * whose value fails address_field_within_bounds. The scan first collects the byte ranges to cut,
 * then copies what lies outside them in a single pass. Blocks are recognised by the shape of their
 * lines alone, without parsing the MIME structure, so enclosed messages need no recursion here.
 */
#include "mime/header_bounds.h"

#include <array>
#include <vector>

#include "support/text.h"

namespace pelmora::mail {

namespace {

constexpr std::array<std::string_view, 6> kAddressFields = {"from", "to", "cc", "bcc", "reply-to", "sender"};

bool is_address_field(std::string_view name) {
  for (auto field : kAddressFields)
    if (iequals_ascii(name, field)) return true;
  return false;
}

// The line that starts at `at`: its end (after the LF, or the end of the bytes).
std::size_t line_end(std::string_view bytes, std::size_t at) {
  std::size_t lf = bytes.find('\n', at);
  return lf == std::string_view::npos ? bytes.size() : lf + 1;
}

bool is_blank_line(std::string_view line) { return line == "\n" || line == "\r\n" || line.empty(); }

// "Name:" at the start of a line: the name, or empty.
std::string_view field_name(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return {};
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  // A space, control or non-ASCII character inside the name rejects the line: "To : a" gives "To",
  // but "see this: a" gives empty.
  for (unsigned char c : name)
    if (c <= ' ' || c >= 127) return {};
  return name;
}

bool is_continuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

}  // namespace

// One pass over the value with a few state flags. Escapes are handled first, then quotes, comments
// and angle brackets, so a colon counts as a group only outside them all. For example, "a:b:;"
// counts 1, 2, 1 and passes, while nine unclosed "a:" go past the limit of 8.
bool address_field_within_bounds(std::string_view value) {
  if (value.size() > kMaxAddressFieldBytes) return false;
  int groups = 0, comments = 0;
  bool quoted = false, escaped = false, angle = false;
  for (char c : value) {
    if (escaped) {
      escaped = false;
      continue;
    }
    // Without this, an escaped quote or parenthesis would end the quoted text or comment too
    // early.
    if (c == '\\' && (quoted || comments > 0)) {
      escaped = true;
      continue;
    }
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (c == '(') {
      if (++comments > kMaxCommentNesting) return false;
      continue;
    }
    if (comments > 0) {
      if (c == ')') --comments;
      continue;
    }
    if (angle) {
      angle = c != '>';
      continue;
    }
    switch (c) {
      case '"':
        quoted = true;
        break;
      case '<':
        angle = true;
        break;
      case ':':
        if (++groups > kMaxGroupNesting) return false;
        break;
      case ';':
        // A stray semicolon must not push the count below zero, or later nesting would be
        // undercounted.
        if (groups > 0) --groups;
        break;
      default:
        break;
    }
  }
  return true;
}

std::optional<std::string> bound_header_structures(std::string_view bytes) {
  // Header blocks start at the top, after an empty line (an enclosed message) and after
  // a boundary line; a paragraph of body text that looks like fields is read the same
  // way, which only matters for text already past the bounds.
  struct Cut {
    std::size_t value_begin, value_end;
  };
  std::vector<Cut> cuts;
  bool block_may_start = true, in_block = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = line_end(bytes, at);
    std::string_view line = bytes.substr(at, end - at);
    if (is_blank_line(line)) {
      block_may_start = true;
      in_block = false;
      at = end;
      continue;
    }
    // Two leading dashes are enough to count as a boundary, whatever the message declares; a false
    // match only lets the next line be read as a possible field.
    if (line.starts_with("--")) {
      block_may_start = true;
      in_block = false;
      at = end;
      continue;
    }
    std::string_view name = (block_may_start || in_block) ? field_name(line) : std::string_view{};
    if (name.empty()) {
      if (!is_continuation(line) || !in_block) in_block = false;
      block_may_start = false;
      at = end;
      continue;
    }
    in_block = true;
    block_may_start = false;
    // The field with its folded lines.
    std::size_t field_end = end;
    while (field_end < bytes.size()) {
      std::size_t next = line_end(bytes, field_end);
      if (!is_continuation(bytes.substr(field_end, next - field_end))) break;
      field_end = next;
    }
    if (is_address_field(name)) {
      std::size_t value_begin = at + line.find(':') + 1;
      // The final line break stays outside the cut, so an emptied field still ends its line:
      // cutting "To: x\r\n" removes bytes 3 and 4 and leaves "To:\r\n".
      std::size_t value_end = field_end;
      while (value_end > value_begin && (bytes[value_end - 1] == '\n' || bytes[value_end - 1] == '\r')) --value_end;
      if (!address_field_within_bounds(bytes.substr(value_begin, value_end - value_begin)))
        cuts.push_back({value_begin, value_end});
    }
    // Resuming after the folded lines keeps the cuts ascending and disjoint, which the copy below
    // relies on.
    at = field_end;
  }
  if (cuts.empty()) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  std::size_t from = 0;
  for (const Cut& cut : cuts) {
    out.append(bytes.substr(from, cut.value_begin - from));
    from = cut.value_end;
  }
  out.append(bytes.substr(from));
  return out;
}

}  // namespace pelmora::mail
