#pragma once
#include <cstdint>
#include <string>

#include "args.h"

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
  c.uid_validity = field_u32(value, "uidValidity");
  c.last_uid = field_u32(value, "lastUid");
  return c;
}

}  // namespace pelmora::mail
