/*
 * Turns parsed messages into JSON text appended to a string the caller owns. The two message
 * functions at the end walk a message's fields in a fixed order and call the writer for each;
 * strings end up in escaped(), by way of a UTF-8 check or, for imported bodies, without one. With
 * a receiver set, the string is emptied piece by piece, and handed_ keeps the count of bytes gone
 * so that marks stay positions in the whole text.
 */
#include "import/import_json.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "mime/mime_codec.h"
#include "support/base64.h"

namespace pelmora::mail {

namespace {

// Bytes that JSON needs written as escapes: the quote, the backslash and controls.
constexpr std::array<bool, 256> make_escape_table() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}
constexpr auto kNeedsEscape = make_escape_table();

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.append(escape, sizeof escape);
    }
  }
}

// `[` item `,` item ... `]`, each item written by `write`.
template <typename Item, typename Write>
void list(JsonTextWriter& out, const std::vector<Item>& items, Write write) {
  out.raw("[");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.raw(",");
    write(items[i]);
  }
  out.raw("]");
}

void address_list(JsonTextWriter& out, const std::vector<ParsedAddress>& addresses) {
  list(out, addresses, [&](const ParsedAddress& a) {
    out.raw("{");
    out.key("name");
    out.optional_text(a.name);
    out.field("email");
    out.text(a.email);
    out.raw("}");
  });
}

// Opens a part's object with the fields every part list has.
template <typename Part>
void part_head(JsonTextWriter& out, const Part& p) {
  // The object is left open, so the caller adds its own fields and the closing brace.
  out.raw("{");
  out.key("name");
  out.text(p.name);
  out.field("mime");
  out.text(p.mime);
  out.field("size");
  out.number(p.size);
}

// Parts with their bytes in base64, as `serialize_attachment_data` writes them.
void part_list(JsonTextWriter& out, const std::vector<ParsedPart>& parts) {
  list(out, parts, [&](const ParsedPart& p) {
    part_head(out, p);
    out.field("dataBase64");
    out.raw("\"");
    // Base64 that is already there is copied as it stands, else the bytes are encoded now. Both go
    // out raw, since the base64 alphabet has nothing to escape.
    if (p.base64) out.raw(*p.base64);
    else out.raw(base64::encode(p.data));
    out.raw("\"");
    out.field("cid");
    out.optional_text(p.cid);
    out.raw("}");
  });
}

void part_summary_list(JsonTextWriter& out, const std::vector<PartSummary>& parts) {
  list(out, parts, [&](const PartSummary& p) {
    part_head(out, p);
    out.raw("}");
  });
}

}  // namespace

namespace {

// Whether any of eight bytes needs an escape: a control (below 0x20), '"' or '\\'. Bytes
// of 0x80 and up never do.
bool any_needs_escape(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  // Taking 1 from a zero byte borrows and sets its high bit. The borrow may also mark a byte above
  // it, but only when a real zero lies below, so the answer for the whole word stays right.
  const auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  // A line feed, 0x0a, less 0x20 wraps to 0xea and its high bit marks it; 'A', 0x41, gives 0x21
  // and is passed. Masking with ~word drops bytes of 0x80 and up.
  const uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

}  // namespace

void JsonTextWriter::escaped(std::string_view s) {
  out_.push_back('"');
  const char* data = s.data();
  const std::size_t size = s.size();
  // Bytes from run to i are scanned but not yet copied. For ab"cd the quote at 2 copies ab, writes
  // the escape and sets run to 3; the append after the loop copies cd.
  std::size_t run = 0, i = 0;
  while (i < size) {
    // Mail text is long runs between line ends: eight bytes at a time while none needs an escape.
    if (i + 8 <= size) {
      uint64_t word;
      // Copied with memcpy because data + i may be unaligned. Byte order is of no matter, as only
      // a yes or no for the word is asked.
      std::memcpy(&word, data + i, sizeof word);
      if (!any_needs_escape(word)) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(i + 8, size); i < stop; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      if (!kNeedsEscape[c]) continue;
      out_.append(data + run, i - run);
      append_escape(out_, c);
      run = i + 1;
    }
  }
  out_.append(data + run, size - run);
  out_.push_back('"');
}

void JsonTextWriter::may_hand_on() {
  if (hand_on_ && out_.size() >= piece_bytes_) hand_on_rest();
}

void JsonTextWriter::hand_on_rest() {
  if (!hand_on_ || out_.empty()) return;
  std::string piece;
  piece.swap(out_);
  // The swap above left the caller's string without its room. The quarter extra below is for the
  // message that carries the text past the piece size.
  if (spare_.capacity() >= piece_bytes_) out_.swap(spare_);
  else out_.reserve(piece_bytes_ + piece_bytes_ / 4);
  // Counted before the call, since the move may empty the piece.
  handed_ += piece.size();
  (*hand_on_)(std::move(piece));
  // A reader that copied the piece left its room here: the next piece is written into it,
  // as pages fresh from the system cost more to fill than the text written on them.
  if (piece.capacity() >= piece_bytes_) {
    piece.clear();
    spare_.swap(piece);
  }
}

bool JsonTextWriter::truncate(std::size_t mark) {
  // With 1000 bytes handed on, a mark of 1050 cuts the held text to 50 bytes, and a mark of 900 is
  // refused. A mark must come from mark() and not lie past the present end, or resize would pad
  // with zero bytes.
  if (mark < handed_) return false;
  out_.resize(mark - handed_);
  return true;
}

void JsonTextWriter::text(std::string_view value) {
  if (is_valid_utf8(value)) escaped(value);
  else escaped(lossy_utf8(value));
}

void JsonTextWriter::optional_text(const std::optional<std::string>& value) {
  if (value) text(*value);
  else out_ += "null";
}

void JsonTextWriter::optional_valid_text(const std::optional<std::string>& value) {
  if (!value) {
    out_ += "null";
    return;
  }
  assert(is_valid_utf8(*value));
  escaped(*value);
}

void JsonTextWriter::number(uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars can't run out of room.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

// Compact output; the replace handler writes U+FFFD where dump would otherwise throw on invalid
// UTF-8.
void JsonTextWriter::tree(const Json& value) { out_ += value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void JsonTextWriter::key(std::string_view name) {
  out_.push_back('"');
  out_.append(name);
  out_ += "\":";
}

void JsonTextWriter::field(std::string_view name) {
  out_.push_back(',');
  key(name);
}

void write_imported_message(JsonTextWriter& out, const ParsedMessage& m, const std::optional<std::string>& folder) {
  out.raw("{");
  out.key("messageId");
  out.optional_text(m.message_id);
  out.field("subject");
  out.text(m.subject);
  const std::pair<const char*, const std::vector<ParsedAddress>*> lists[] = {
      {"from", &m.from}, {"to", &m.to}, {"cc", &m.cc}, {"bcc", &m.bcc}, {"replyTo", &m.reply_to}};
  for (const auto& [name, addresses] : lists) {
    out.field(name);
    address_list(out, *addresses);
  }
  out.field("date");
  out.optional_text(m.date);
  out.field("text");
  out.optional_valid_text(m.text);
  out.field("html");
  out.optional_valid_text(m.html);
  out.field("preview");
  out.text(m.preview);
  out.field("attachments");
  part_list(out, m.attachments);
  out.field("inline");
  part_list(out, m.inline_parts);
  // From here on an absent value leaves its key out, while the optional texts above are written as
  // null.
  if (folder) {
    out.field("folder");
    out.text(*folder);
  }
  if (m.pgp) {
    out.field("pgp");
    out.tree(serialize_pgp_block(*m.pgp));
  }
  if (m.signature) {
    out.field("signature");
    out.tree(serialize_signature(*m.signature));
  }
  out.raw("}");
}

// Unlike the imported form, the bodies are checked for UTF-8 here, and attachments carry name,
// type and size without their bytes.
void write_parsed_sync(JsonTextWriter& out, const ParsedMessageSync& m) {
  out.raw("{");
  out.key("messageId");
  out.optional_text(m.message_id);
  out.field("references");
  list(out, m.references, [&](const std::string& id) { out.text(id); });
  out.field("subject");
  out.text(m.subject);
  const std::pair<const char*, const std::vector<ParsedAddress>*> lists[] = {
      {"from", &m.from}, {"to", &m.to}, {"cc", &m.cc}, {"replyTo", &m.reply_to}};
  for (const auto& [name, addresses] : lists) {
    out.field(name);
    address_list(out, *addresses);
  }
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {"date", &m.date}, {"text", &m.text}, {"html", &m.html}};
  for (const auto& [name, value] : texts) {
    out.field(name);
    out.optional_text(*value);
  }
  out.field("preview");
  out.text(m.preview);
  out.field("attachments");
  part_summary_list(out, m.attachments);
  if (m.pgp) {
    out.field("pgp");
    out.tree(serialize_pgp_block(*m.pgp));
  }
  if (m.signature) {
    out.field("signature");
    out.tree(serialize_signature(*m.signature));
  }
  out.raw("}");
}

}  // namespace pelmora::mail
