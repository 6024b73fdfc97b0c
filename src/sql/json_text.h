#pragma once
// Query answers written straight as JSON text. A load reads tens of megabytes of rows;
// building them as a tree of objects first cost several times the query itself.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace pelmora::sql {

// `bytes` as a JSON string; ill-formed UTF-8 becomes U+FFFD as utf8::repair does.
void append_json_string(std::string& out, std::string_view bytes);

// The current row's column: an integer, a number (null when not finite), a text, a
// blob as a list of byte values, or null.
void append_json_column(std::string& out, sqlite3_stmt* stmt, int column);

// The same, except that a text holding one well-formed JSON object is written as that
// object: the page then reads it once, as part of the answer, instead of a string to parse
// again. Any other value (or text) is written as append_json_column writes it.
void append_json_column_as_object(std::string& out, sqlite3_stmt* stmt, int column);

}  // namespace pelmora::sql
