/*
 * Turns the bytes of one HTTP answer into a head and a body, pulling lines and byte counts from
 * the Connection it is given. read_http_head has to run first: it leaves the connection at the
 * first body byte, and the framing it records in HttpHead decides how read_http_body reads on.
 * Chunked transfer wins over a declared length, and with neither the body runs until the server
 * closes or the cap is met. Nothing is kept between calls except the connection's own read
 * position.
 */
#include "net/http_response.h"
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace pelmora::mail {

namespace {

std::string trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::optional<uint16_t> status_of(const std::string& line) {
  // Takes the three characters after the first space: "HTTP/1.1 200 OK" has its space at 8, so 9
  // to 11 give 200. A line that ends sooner has no status.
  std::size_t space = line.find(' ');
  if (space == std::string::npos || line.size() < space + 4) return std::nullopt;
  uint16_t code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    code = static_cast<uint16_t>(code * 10 + (line[i] - '0'));
  }
  return code;
}

}  // namespace

uint64_t parse_content_length(const std::string& value) {
  std::string text = trim(value);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty()) return 0;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap unnoticed: with n at
    // 1844674407370955161 a next digit 5 still fits, a 6 answers 0.
    if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return n;
}

HttpHead read_http_head(Connection& connection) {
  HttpHead head;
  head.status_line = read_reply_line(connection);
  head.status = status_of(head.status_line);
  std::size_t held = 0;
  for (;;) {
    std::string line = read_reply_line(connection);
    if (line.empty()) break;
    // Charged before the colon check, so lines that are then skipped count towards the bound too.
    held += kHeadLineCost + line.size();
    if (held > kMaxHeadBytes)
      throw mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = ascii_lower(trim(line.substr(0, colon)));
    std::string value = trim(line.substr(colon + 1));
    if (name == "content-length") head.content_length = parse_content_length(value);
    if (name == "transfer-encoding" && ascii_lower(value).find("chunked") != std::string::npos) head.chunked = true;
    head.headers.emplace_back(std::move(name), std::move(value));
  }
  return head;
}

std::string read_http_body(Connection& connection, const HttpHead& head, std::size_t cap) {
  if (head.chunked) {
    std::string body;
    for (;;) {
      std::string size_line = read_reply_line(connection);
      std::size_t semicolon = size_line.find(';');
      std::string hex = trim(size_line.substr(0, semicolon));
      // Fifteen hex digits are at most 60 bits, so stoull below cannot go out of range.
      if (hex.empty() || hex.size() > 15 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw mail_error(MailErrorCode::protocol, "el servidor mandó un trozo ilegible");
      }
      std::size_t size = std::stoull(hex, nullptr, 16);
      if (size == 0) break;
      // The body never passes cap, so this cannot wrap. With cap 10 and 6 bytes held, a chunk of 8
      // has room for 4: those are read and the cut body is returned.
      std::size_t room = cap - body.size();
      body += read_exact_bytes(connection, std::min(size, room));
      if (size > room) return body;  // cut at the cap; the rest stays unread
      read_reply_line(connection);   // the CRLF after the chunk
      if (body.size() == cap) return body;
    }
    return body;
  }
  if (head.content_length > 0) {
    return read_exact_bytes(connection, static_cast<std::size_t>(std::min<uint64_t>(head.content_length, cap)));
  }
  return read_at_most(connection, cap);
}

}  // namespace pelmora::mail
