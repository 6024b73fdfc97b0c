/*
 * Reads a command's arguments by key, for one command and one argument object at a time. Simple
 * types have their own methods; records and lists take a reader function, whose FieldError becomes
 * the command's error text for that key.
 */
#pragma once
// Typed readers of a command's argument object, with the page-visible failure texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_error.h"
#include "support/json.h"
#include "support/json_fields.h"

namespace pelmora {

class Args {
 public:
  Args(std::string command, const Json& object) : command_(std::move(command)), object_(object) {}

  std::string text(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;
  std::optional<double> optional_number(const char* key) const;
  std::optional<bool> optional_boolean(const char* key) const;
  bool boolean(const char* key) const;
  uint32_t u32(const char* key) const;
  uint64_t u64(const char* key) const;
  double number(const char* key) const;
  std::vector<std::string> text_list(const char* key) const;
  std::vector<uint32_t> u32_list(const char* key) const;
  std::vector<uint64_t> u64_list(const char* key) const;
  Json value(const char* key) const;  // any JSON value, required (null refused)

  // A record read by its own reader `T reader(const Json&)`, which throws FieldError.
  template <typename T, typename Reader>
  T record(const char* key, Reader reader) const {
    const Json& v = required(key);
    try {
      // Only FieldError is turned into an argument error; anything else the reader throws passes
      // through as it is.
      return reader(v);
    } catch (const FieldError& e) {
      fail(key, e.what());
    }
  }
  template <typename T, typename Reader>
  std::vector<T> record_list(const char* key, Reader reader) const {
    const Json& v = required(key);
    if (!v.is_array()) fail(key, invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    try {
      // The first bad item ends the read and the items already converted are dropped. The error
      // names the list's key, not the item's position.
      for (const Json& item : v) out.push_back(reader(item));
    } catch (const FieldError& e) {
      fail(key, e.what());
    }
    return out;
  }

  const std::string& command() const { return command_; }

 private:
  const Json& required(const char* key) const;
  bool absent(const char* key) const;
  // Being noreturn lets the readers end in a call to it without a return value.
  [[noreturn]] void fail(const char* key, const std::string& reason) const;

  std::string command_;
  // Held by reference: the JSON must outlive this object, so don't build one from a temporary.
  const Json& object_;
};

}  // namespace pelmora
