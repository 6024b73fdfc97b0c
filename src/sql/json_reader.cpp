/*
 * Walks JSON text with a cursor that only moves forward, and turns lists into values ready for
 * binding. The checking happens while skipping: skip picks a routine by the value's first
 * character, calls itself for what lists and objects contain, and throws SqlError with the
 * position where the text goes wrong. Decoding comes afterwards and does not repeat those checks,
 * so string_of and number_of need text that has already been skipped over. ValueList adds its
 * elements one by one, then settles the texts that had escapes.
 */
#include "sql/json_reader.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "sql/sql_error.h"

namespace pelmora::sql {
namespace {

// Deeper nesting than any request of the page: refused rather than recursed into.
constexpr int kMaxDepth = 64;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four characters must be hex digits already checked by skip_string, as hex_value's -1 is not
// tested here. "00e9" gives 14 * 16 + 9 = 233.
unsigned hex4(std::string_view text, std::size_t at) {
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value * 16 + static_cast<unsigned>(hex_value(text[at + i]));
  return value;
}

// The first byte's high bits tell the length and each later byte carries six bits: U+00E9 becomes
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

Value number_of(std::string_view text) {
  Value v;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (text.find_first_of(".eE") == std::string_view::npos) {
    int64_t i = 0;
    if (const auto r = std::from_chars(begin, end, i); r.ec == std::errc() && r.ptr == end) {
      v.type = Value::Type::Integer;
      v.integer = i;
      return v;
    }
  }
  // Fractions, exponents and integers beyond 64 bits are bound as reals.
  double d = 0;
  const auto r = std::from_chars(begin, end, d);
  v.type = Value::Type::Real;
  v.real = r.ec == std::errc::result_out_of_range
               ? (text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity())
               : d;
  return v;
}

// Whether any of the eight bytes is a quote, a backslash or a control character: a
// save's texts are megabytes of plain bytes, passed over a word at a time.
bool special_in(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const auto zero_in = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t quote = zero_in(word ^ (kOnes * '"'));
  const uint64_t backslash = zero_in(word ^ (kOnes * '\\'));
  // Flags bytes below 0x20: 0x0A - 0x20 wraps to 0xEA, with the high bit set. ~word leaves out
  // bytes from 0x80 up, so UTF-8 text passes. A borrow can only mark bytes above a real match, so
  // the answer for the whole word stays right.
  const uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
  return (quote | backslash | control) != 0;
}

}  // namespace

void JsonReader::bad(std::size_t at) { throw SqlError("JSON ilegible en la posición " + std::to_string(at)); }

char JsonReader::peek() {
  while (at_ < text_.size() && blank(text_[at_])) ++at_;
  return at_ < text_.size() ? text_[at_] : '\0';
}

void JsonReader::skip_string() {
  ++at_;  // the opening quote
  for (;;) {
    // Jumps eight plain bytes at a time; a word with something special in it, or a tail under
    // eight bytes, is handled byte by byte below.
    while (text_.size() - at_ >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, text_.data() + at_, sizeof word);
      if (special_in(word)) break;
      at_ += 8;
    }
    if (at_ >= text_.size()) bad(at_);
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      return;
    }
    if (static_cast<unsigned char>(c) < 0x20) bad(at_);
    if (c != '\\') {
      ++at_;
      continue;
    }
    if (at_ + 1 >= text_.size()) bad(at_);
    const char e = text_[at_ + 1];
    if (e == 'u') {
      if (at_ + 6 > text_.size()) bad(at_);
      for (std::size_t i = 2; i < 6; ++i) {
        if (hex_value(text_[at_ + i]) < 0) bad(at_);
      }
      at_ += 6;
    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
      at_ += 2;
    } else {
      bad(at_);
    }
  }
}

void JsonReader::skip_number() {
  const auto digits = [&] {
    const std::size_t from = at_;
    while (at_ < text_.size() && digit(text_[at_])) ++at_;
    if (at_ == from) bad(at_);
  };
  if (text_[at_] == '-') ++at_;
  // A leading zero stands alone: in 012 the number ends after the 0, and the caller meets a 1
  // where it expects a comma or an end.
  if (at_ < text_.size() && text_[at_] == '0') {
    ++at_;
  } else {
    digits();
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    digits();
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    digits();
  }
}

void JsonReader::skip_literal(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) bad(at_);
  at_ += word.size();
}

void JsonReader::skip(int depth) {
  if (depth > kMaxDepth) bad(at_);
  const char c = peek();
  switch (c) {
    case '"':
      return skip_string();
    case 't':
      return skip_literal("true");
    case 'f':
      return skip_literal("false");
    case 'n':
      return skip_literal("null");
    case '[':
    case '{': {
      const char close = c == '[' ? ']' : '}';
      ++at_;
      if (peek() == close) {
        ++at_;
        return;
      }
      for (;;) {
        if (c == '{') {
          if (peek() != '"') bad(at_);
          skip_string();
          if (peek() != ':') bad(at_);
          ++at_;
        }
        skip(depth + 1);
        const char next = peek();
        // At the end of the text this puts at_ one past it, but bad throws before anything is read
        // there; at_ - 1 is the position of the wrong character.
        ++at_;
        if (next == close) return;
        if (next != ',') bad(at_ - 1);
      }
    }
    default:
      if (c == '-' || digit(c)) return skip_number();
      bad(at_);
  }
}

std::string_view JsonReader::next_value() {
  // Blanks are passed before from is taken, so the returned text begins with the value's own first
  // character, which is_string and ValueList::add look at.
  peek();
  const std::size_t from = at_;
  skip(0);
  return text_.substr(from, at_ - from);
}

void JsonReader::expect_end() {
  if (peek() != '\0') bad(at_);
}

// value must be a whole string, quotes included, that skip_string has accepted: the characters
// after a backslash are read without bounds checks. Only what this call appended to scratch is
// returned, so several strings can share it.
std::string_view JsonReader::string_of(std::string_view value, std::string& scratch) {
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::size_t escape = inner.find('\\');
  if (escape == std::string_view::npos) return inner;
  const std::size_t start = scratch.size();
  std::size_t at = 0;
  while (escape != std::string_view::npos) {
    scratch.append(inner.data() + at, escape - at);
    const char e = inner[escape + 1];
    at = escape + 2;
    switch (e) {
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        char32_t c = hex4(inner, escape + 2);
        at = escape + 6;
        // A high surrogate joins with a low one right after it: D83D and DE00 give 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. Otherwise at stays put and the next escape is decoded by
        // itself.
        if (c >= 0xD800 && c <= 0xDBFF && inner.substr(at, 2) == "\\u") {
          const unsigned low = hex4(inner, at + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 6;
          }
        }
        // A lone surrogate has no UTF-8 form: it becomes U+FFFD, as the page's text would show it.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        append_utf8(scratch, c);
        break;
      }
      default:  // '"', '\\' and '/' stand for themselves
        scratch.push_back(e);
    }
    // Searching from at passes the character just decoded, so the second backslash of an escaped
    // backslash does not open a new escape.
    escape = inner.find('\\', at);
  }
  scratch.append(inner.data() + at, inner.size() - at);
  return std::string_view(scratch).substr(start);
}

void ValueList::clear() {
  values_.clear();
  unescaped_.clear();
  scratch_.clear();
}

void ValueList::read(std::string_view list) {
  clear();
  if (list.empty() || JsonReader::is_null(list)) return;
  if (!JsonReader::is_array(list)) throw SqlError("values debe ser una lista");
  JsonReader::elements(list, [&](std::string_view item) { add(item); });
  settle();
}

void ValueList::take(const std::vector<std::string_view>& items) {
  clear();
  for (const std::string_view item : items) add(item);
  settle();
}

// Unescaped texts go to scratch, which may move while it grows: offsets first, views in `settle`.
void ValueList::add(std::string_view item) {
  Value v;
  switch (item[0]) {
    case '"': {
      const std::size_t before = scratch_.size();
      const std::string_view text = JsonReader::string_of(item, scratch_);
      v.type = Value::Type::Text;
      // An escape appends at least one byte, so a grown scratch_ shows that the text was copied
      // there. Its offset and length wait in integer and real until settle.
      if (scratch_.size() != before) {
        v.integer = static_cast<int64_t>(before);
        v.real = static_cast<double>(text.size());
        unescaped_.push_back(values_.size());
      } else {
        v.text = text;
      }
      break;
    }
    case 't':
    case 'f':
      v.type = Value::Type::Integer;
      v.integer = item[0] == 't' ? 1 : 0;
      break;
    case 'n':
      break;
    case '[':
    case '{':
      v.type = Value::Type::Text;
      v.text = item;
      break;
    default:
      v = number_of(item);
  }
  values_.push_back(v);
}

// Has to follow the last add, when scratch_ no longer grows. Two escaped texts of 2 and 3 bytes
// wait as offset 0, length 2 and offset 2, length 3; each becomes a view and the borrowed fields
// go back to zero.
void ValueList::settle() {
  for (const std::size_t i : unescaped_) {
    Value& v = values_[i];
    v.text = std::string_view(scratch_).substr(static_cast<std::size_t>(v.integer), static_cast<std::size_t>(v.real));
    v.integer = 0;
    v.real = 0;
  }
}

}  // namespace pelmora::sql
