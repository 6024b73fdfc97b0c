/*
 * Appends SQLite column values to a caller's string as JSON text. The column's storage class picks
 * the form, and text is escaped through a lookup table once its UTF-8 has been checked or
 * repaired. A text column can also go in unquoted when a full parse shows it to be one JSON
 * object; if not, it takes the ordinary string path. The commas and brackets between values are
 * left to the caller.
 */
#include "sql/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "sql/json_reader.h"
#include "sql/sql_error.h"
#include "support/utf8.h"

namespace pelmora::sql {
namespace {

// 0: written as it is; otherwise the letter of its short escape, or 'u' for \u00XX.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  // Control bytes all start as 'u' and the short forms below replace some of them, so this loop
  // has to come first. Bytes from 0x80 up stay 0, which lets multi-byte UTF-8 through unchanged.
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  // Start of the stretch not yet copied. For a, newline, b the newline at i = 1 copies the a and
  // moves run to 2; the append after the loop adds the b.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out.push_back('\\');
    out.push_back(escape);
    if (escape == 'u') {
      const auto c = static_cast<unsigned char>(text[i]);
      out.append("00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

template <typename Number>
void append_number(std::string& out, Number value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");  // JSON has no infinities
    return;
  }
  // The search for a fraction begins here because earlier values in `out` may have a dot of their
  // own. 3.0 is written as 3 and gains .0, while 1e+30 already has its e.
  const std::size_t start = out.size();
  append_number(out, value);
  // Kept a fraction on the way back, as a real column value.
  if (out.find_first_of(".eE", start) == std::string::npos) out.append(".0");
}

// One object and nothing else, valid UTF-8 throughout: safe to put into the answer as it is.
bool is_json_object(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{' || !utf8::is_valid(text)) return false;
  try {
    JsonReader reader(text);
    reader.next_value();
    reader.expect_end();
    return true;
  } catch (const SqlError&) {
    return false;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
  if (utf8::is_valid(bytes)) return append_escaped(out, bytes);
  append_escaped(out, utf8::repair(bytes));
}

void append_json_column(std::string& out, sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      append_number(out, static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
      return;
    case SQLITE_FLOAT:
      append_double(out, sqlite3_column_double(stmt, column));
      return;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      append_json_string(out, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
      return;
    }
    case SQLITE_BLOB: {
      // An empty blob gives a null pointer and size 0; the loop then never reads it and the answer
      // is [].
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      out.push_back('[');
      for (int i = 0; i < size; ++i) {
        if (i) out.push_back(',');
        append_number(out, static_cast<unsigned>(bytes[i]));
      }
      out.push_back(']');
      return;
    }
    default:
      out.append("null");
  }
}

void append_json_column_as_object(std::string& out, sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    if (is_json_object(bytes)) {
      // Outer whitespace is copied too, which JSON allows around a value.
      out.append(bytes);
      return;
    }
  }
  append_json_column(out, stmt, column);
}

}  // namespace pelmora::sql
