#pragma once
// Reads a Unicode PST, in the process that calls it. Only the child
// process of import_pst runs this: libpff parses untrusted bytes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace pelmora::mail {

// How a walk over a PST ended: `failure` when nothing could be read (the step that
// failed and the reader's text), `unread` when some folders or messages could not be
// read and the rest was ("no se pudieron leer 2 carpetas y 5 mensajes").
struct PstReadOutcome {
  std::optional<std::string> failure;
  std::optional<std::string> unread;
};

// Each message read goes to `message` as its ImportedMessage JSON text (one line: every
// control character is escaped), in walk order. Our own table reader goes first; a file it
// gives up on (before sending anything) is read with libpff.
PstReadOutcome read_pst_messages(const std::string& path, const std::function<void(const std::string&)>& message);
PstReadOutcome read_pst_messages_libpff(const std::string& path,
                                        const std::function<void(const std::string&)>& message);

// Text of PST string properties.
std::string pst_latin1_text(std::string_view bytes);
std::string pst_utf16_text(std::string_view bytes, bool little_endian);
// FILETIME (100 ns since 1601) as "YYYY-MM-DDTHH:MM:SS+00:00"; none below 1.
std::optional<std::string> filetime_iso(uint64_t filetime);

}  // namespace pelmora::mail
