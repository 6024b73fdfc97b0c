/*
 * Reads typed values out of JSON and throws FieldError naming what was found and what was
 * expected. Required fields are looked up through field, which reports a non-object or a missing
 * key, and the value's type is checked before it is read. Nothing is converted between types: the
 * string "5" or the number 1.0 is refused where an integer is expected.
 */
#include "support/json_fields.h"

#include <cmath>
#include <limits>

namespace pelmora {

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float: {
      Json copy = value;
      return "floating point `" + copy.dump() + "`";
    }
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown";
  }
}

std::string invalid_type(const Json& found, const std::string& expected) {
  return "invalid type: " + describe_json(found) + ", expected " + expected;
}

namespace {

// For u32, 4294967296 gives "invalid value: integer `4294967296`, expected u32": the type fits but
// the range does not. A value that is no integer gets invalid_type instead.
template <typename T>
T as_unsigned(const Json& v, const char* expected) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > std::numeric_limits<T>::max())
      throw FieldError("invalid value: " + describe_json(v) + ", expected " + expected);
    return static_cast<T>(n);
  }
  // The parser stores non-negative integers as unsigned, but a value built from a signed C++
  // integer arrives here even when positive.
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    // The sign is tested first: cast to uint64_t, -1 becomes the largest value and would pass for
    // u64.
    if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<T>::max())
      throw FieldError("invalid value: " + describe_json(v) + ", expected " + expected);
    return static_cast<T>(n);
  }
  throw FieldError(invalid_type(v, expected));
}

// The reference points into `object`, which must outlive its use. A key holding null counts as
// present and then fails the caller's type check.
const Json& field(const Json& object, const char* key) {
  if (!object.is_object()) throw FieldError(invalid_type(object, "a map"));
  auto it = object.find(key);
  if (it == object.end()) throw FieldError(std::string("missing field `") + key + "`");
  return *it;
}

}  // namespace

uint32_t as_u32(const Json& v) { return as_unsigned<uint32_t>(v, "u32"); }
uint64_t as_u64(const Json& v) { return as_unsigned<uint64_t>(v, "u64"); }
std::string as_text(const Json& v) {
  if (!v.is_string()) throw FieldError(invalid_type(v, "a string"));
  return v.get<std::string>();
}

std::string field_text(const Json& object, const char* key) { return as_text(field(object, key)); }
std::optional<std::string> field_optional_text(const Json& object, const char* key) {
  if (!object.is_object()) throw FieldError(invalid_type(object, "a map"));
  auto it = object.find(key);
  // Missing and null both mean no value; any other value that is not a string still throws.
  if (it == object.end() || it->is_null()) return std::nullopt;
  return as_text(*it);
}
uint32_t field_u32(const Json& object, const char* key) { return as_u32(field(object, key)); }
uint64_t field_u64(const Json& object, const char* key) { return as_u64(field(object, key)); }
bool field_bool(const Json& object, const char* key) {
  const Json& v = field(object, key);
  if (!v.is_boolean()) throw FieldError(invalid_type(v, "a boolean"));
  return v.get<bool>();
}
std::vector<std::string> field_text_list(const Json& object, const char* key) {
  const Json& v = field(object, key);
  if (!v.is_array()) throw FieldError(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  // One item that is not a string fails the whole list; an empty array gives an empty list.
  for (const Json& item : v) out.push_back(as_text(item));
  return out;
}

}  // namespace pelmora
