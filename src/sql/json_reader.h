#pragma once
// Reads a request's JSON text where it stands. A save sends tens of megabytes; parsing
// it into a tree first allocated every value anew and cost more than the SQL itself.
// Strings without escapes are handed out as views into the text; nothing is built for
// what is only passed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::sql {

// One bindable value read from the text.
struct Value {
  enum class Type { Null, Integer, Real, Text };
  Type type = Type::Null;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;  // for Text: a view into the request or into the reader's scratch
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The text of the next value, checked and passed over. Throws SqlError on bad JSON.
  std::string_view next_value();
  // After the last value: only blanks may remain.
  void expect_end();

  // Reads the object that comes next in one checked walk: for each member, the key and
  // this reader standing on its value, which `on_member` must pass over (next_value,
  // read_object or read_array). A large request is walked once, not once per level.
  template <typename OnMember>
  void read_object(OnMember on_member);
  // The same for the array that comes next: `on_element(reader)` passes over each element.
  template <typename OnElement>
  void read_array(OnElement on_element);

  // For each element of the array `value`.
  template <typename OnElement>
  static void elements(std::string_view array, OnElement on_element);

  // A string value's content: a view into `value`, or into `scratch` (appended to) when
  // it holds escapes. The view into scratch stays good until scratch next grows.
  static std::string_view string_of(std::string_view value, std::string& scratch);
  static bool is_string(std::string_view value) { return !value.empty() && value[0] == '"'; }
  static bool is_array(std::string_view value) { return !value.empty() && value[0] == '['; }
  static bool is_null(std::string_view value) { return value == "null"; }

  // The next character past blanks, '\0' at the end.
  char peek();

 private:
  friend class ValueList;
  [[noreturn]] static void bad(std::size_t at);
  void skip_string();
  void skip_number();
  void skip_literal(std::string_view word);
  void skip(int depth);

  std::string_view text_;
  std::size_t at_ = 0;
};

// The values of a statement: a JSON list read into bindable values. Arrays and
// objects among them are kept as their JSON text (the page's JSON columns).
class ValueList {
 public:
  // Throws SqlError when `list` is neither a list nor null.
  void read(std::string_view list);
  // The same from the texts of a list's elements, each already checked as one JSON value.
  void take(const std::vector<std::string_view>& items);
  const std::vector<Value>& values() const { return values_; }

 private:
  void clear();
  void add(std::string_view item);
  void settle();

  std::vector<Value> values_;
  std::vector<std::size_t> unescaped_;  // indexes whose text lives in scratch_
  std::string scratch_;
};

template <typename OnMember>
void JsonReader::read_object(OnMember on_member) {
  if (peek() != '{') bad(at_);
  ++at_;
  if (peek() == '}') {
    ++at_;
    return;
  }
  std::string key_scratch;
  for (;;) {
    if (peek() != '"') bad(at_);
    const std::size_t from = at_;
    skip_string();
    key_scratch.clear();
    const std::string_view key = string_of(text_.substr(from, at_ - from), key_scratch);
    if (peek() != ':') bad(at_);
    ++at_;
    on_member(key, *this);
    const char next = peek();
    ++at_;
    if (next == '}') return;
    if (next != ',') bad(at_ - 1);
  }
}

template <typename OnElement>
void JsonReader::read_array(OnElement on_element) {
  if (peek() != '[') bad(at_);
  ++at_;
  if (peek() == ']') {
    ++at_;
    return;
  }
  for (;;) {
    on_element(*this);
    const char next = peek();
    ++at_;
    if (next == ']') return;
    if (next != ',') bad(at_ - 1);
  }
}

template <typename OnElement>
void JsonReader::elements(std::string_view array, OnElement on_element) {
  JsonReader reader(array.substr(1, array.size() - 2));
  if (reader.peek() == '\0') return;
  for (;;) {
    on_element(reader.next_value());
    if (reader.peek() == '\0') return;
    ++reader.at_;  // the comma
  }
}

}  // namespace pelmora::sql
