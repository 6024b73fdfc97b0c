#pragma once
#include <cstdint>
#include <string>

#include "support/json_fields.h"

namespace pelmora::mail {

// Where the last IMAP sync of a folder stopped.
struct FolderCursor {
  std::string name;
  uint32_t uid_validity = 0;
  uint32_t last_uid = 0;
};

inline FolderCursor read_folder_cursor(const Json& value) {
  FolderCursor c;
  c.name = field_text(value, "name");
  // Only the name is required: a cursor without numbers starts the folder afresh.
  auto number = [&](const char* key) -> uint32_t {
    auto it = value.find(key);
    return it == value.end() || it->is_null() ? 0 : field_u32(value, key);
  };
  c.uid_validity = number("uidValidity");
  c.last_uid = number("lastUid");
  return c;
}

}  // namespace pelmora::mail
