#pragma once
// Readers of one field of a JSON record, with the serde-like texts the page knows.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/json.h"

namespace pelmora {

// A record reader's complaint about one field; becomes the reason of the invalid-args text.
class FieldError : public std::runtime_error {
 public:
  explicit FieldError(const std::string& reason) : std::runtime_error(reason) {}
};

// "invalid type: integer `5`, expected a string"
std::string invalid_type(const Json& found, const std::string& expected);
std::string describe_json(const Json& value);

// Field readers for record readers: they throw FieldError with the reader's reason.
std::string field_text(const Json& object, const char* key);
std::optional<std::string> field_optional_text(const Json& object, const char* key);
uint32_t field_u32(const Json& object, const char* key);
uint64_t field_u64(const Json& object, const char* key);
bool field_bool(const Json& object, const char* key);
std::vector<std::string> field_text_list(const Json& object, const char* key);

uint32_t as_u32(const Json& value);  // throws FieldError
uint64_t as_u64(const Json& value);
std::string as_text(const Json& value);

}  // namespace pelmora
