#pragma once
// Reading an HTTP/1.1 answer from a connection: the status line, the headers and a
// body sent with a length, in chunks or until the server closes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/connection.h"

namespace pelmora::mail {

struct HttpHead {
  std::string status_line;
  std::optional<uint16_t> status;                            // none when the line has no three-digit code
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed
  uint64_t content_length = 0;                               // 0 when missing or unreadable
  bool chunked = false;
};

// "+123" reads as 123; anything but an optional "+" and digits, or an overflow, as 0.
uint64_t parse_content_length(const std::string& value);

// The head's header lines are kept: together they may take kMaxHeadBytes, each line
// counting kHeadLineCost besides its text, so endless short or empty-named lines meet
// the bound too; more fails with "protocol".
inline constexpr std::size_t kMaxHeadBytes = 1024 * 1024;
inline constexpr std::size_t kHeadLineCost = 96;
HttpHead read_http_head(Connection& connection);

// The body after the head, never more than cap bytes: a declared length reads that
// many (at most cap), chunked transfer is decoded (chunk extensions ignored), any
// other answer is read until the server closes. A body cut at cap is not an error.
std::string read_http_body(Connection& connection, const HttpHead& head, std::size_t cap);

}  // namespace pelmora::mail
