/*
 * Turns the fields of a command's JSON arguments into C++ values, or throws a CommandError that
 * names the key, the command and the reason. The readers reach their field through required, which
 * refuses a missing or null one. The optional readers ask absent first and then use the same
 * strict reader, so a value of the wrong type is still an error. A FieldError from a conversion is
 * caught and sent through fail, which keeps one form of message.
 */
#include "app/args.h"

#include <cmath>
#include <limits>

namespace pelmora {

void Args::fail(const char* key, const std::string& reason) const {
  throw CommandError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

// The reference points into the caller's object, so nothing is copied until a reader converts it.
// A bytes payload has its own message, since no key could be found in it.
const Json& Args::required(const char* key) const {
  if (object_.is_binary()) {
    fail(key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
  }
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it != object_.end() && !it->is_null()) return *it;
  }
  fail(key, "command " + command_ + " missing required key " + key);
}

std::string Args::text(const char* key) const {
  const Json& v = required(key);
  if (!v.is_string()) fail(key, invalid_type(v, "a string"));
  return v.get<std::string>();
}

std::optional<std::string> Args::optional_text(const char* key) const {
  if (absent(key)) return std::nullopt;
  return text(key);
}

// Absent or null reads as none; anything else must be of the type.
bool Args::absent(const char* key) const {
  if (object_.is_object()) {
    auto it = object_.find(key);
    return it == object_.end() || it->is_null();
  }
  // Arguments that are neither an object nor bytes, such as null, count as having no fields. Bytes
  // count as present, so that the reader goes on to required and reports the payload.
  return !object_.is_binary();
}

std::optional<double> Args::optional_number(const char* key) const {
  if (absent(key)) return std::nullopt;
  return number(key);
}

std::optional<bool> Args::optional_boolean(const char* key) const {
  if (absent(key)) return std::nullopt;
  return boolean(key);
}

bool Args::boolean(const char* key) const {
  const Json& v = required(key);
  if (!v.is_boolean()) fail(key, invalid_type(v, "a boolean"));
  return v.get<bool>();
}

uint32_t Args::u32(const char* key) const {
  const Json& v = required(key);
  try {
    return as_u32(v);
  } catch (const FieldError& e) {
    fail(key, e.what());
  }
}

uint64_t Args::u64(const char* key) const {
  const Json& v = required(key);
  try {
    return as_u64(v);
  } catch (const FieldError& e) {
    fail(key, e.what());
  }
}

double Args::number(const char* key) const {
  const Json& v = required(key);
  if (!v.is_number()) fail(key, invalid_type(v, "f64"));
  return v.get<double>();
}

std::vector<std::string> Args::text_list(const char* key) const {
  return record_list<std::string>(key, [](const Json& item) { return as_text(item); });
}

std::vector<uint32_t> Args::u32_list(const char* key) const {
  return record_list<uint32_t>(key, [](const Json& item) { return as_u32(item); });
}

std::vector<uint64_t> Args::u64_list(const char* key) const {
  return record_list<uint64_t>(key, [](const Json& item) { return as_u64(item); });
}

Json Args::value(const char* key) const { return required(key); }

}  // namespace pelmora
