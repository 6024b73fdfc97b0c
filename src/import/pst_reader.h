#pragma once
// Reads a Unicode PST with libpff, in the process that calls it. Only the child
// process of import_pst runs this: libpff parses untrusted bytes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "support/json.h"

namespace pelmora::mail {

// Each message read goes to `message` as its ImportedMessage JSON text (one line: every
// control character is escaped), in walk order. Answers the PST reader's failure text
// when the file or its store cannot be opened.
std::optional<std::string> read_pst_messages(const std::string& path,
                                             const std::function<void(const std::string&)>& message);

// Text of PST string properties.
std::string pst_latin1_text(std::string_view bytes);
std::string pst_utf16_text(std::string_view bytes, bool little_endian);
// FILETIME (100 ns since 1601) as "YYYY-MM-DDTHH:MM:SS+00:00"; none below 1.
std::optional<std::string> filetime_iso(uint64_t filetime);

}  // namespace pelmora::mail
