/*
 * Builds the one error type of the mail code and its text form, "code: detail". The constructor
 * and mail_error_text share one_text, so what() and the text sent to the page agree as long as the
 * public fields are left unchanged. The detail field keeps the full text; clipping touches only
 * the combined form.
 */
#include "net/mail_error.h"

#include <cstring>

namespace pelmora::mail {

namespace {

std::string one_text(MailErrorCode code, const std::string& detail) {
  return std::string(mail_error_word(code)) + ": " + clip_detail(detail, 300);
}

// Length of the UTF-8 sequence that starts with this byte; invalid lead bytes count as one.
std::size_t sequence_length(unsigned char lead) {
  // The high bits of the lead byte give the length: 0xC3, which opens "ñ", masks to 0xC0 and means
  // 2. No answer is 0, so clip_detail's loop moves on with every step.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string_view mail_error_word(MailErrorCode code) {
  switch (code) {
    case MailErrorCode::config:
      return "config";
    case MailErrorCode::unreachable:
      return "unreachable";
    case MailErrorCode::timeout:
      return "timeout";
    case MailErrorCode::tls:
      return "tls";
    case MailErrorCode::protocol:
      return "protocol";
    case MailErrorCode::auth:
      return "auth";
    case MailErrorCode::oauth:
      return "oauth";
    case MailErrorCode::scope:
      return "scope";
    case MailErrorCode::missing:
      return "missing";
    case MailErrorCode::rejected:
      return "rejected";
  }
  // Reached only by a value outside the enumerators. A new code needs its own case above, or it
  // would read as "protocol".
  return "protocol";
}

// The base class is initialised before the members, so one_text reads d while it is still whole;
// only then is it moved into detail.
MailError::MailError(MailErrorCode c, std::string d)
    : std::runtime_error(one_text(c, d)), code(c), detail(std::move(d)) {}

MailError mail_error(MailErrorCode code, std::string detail) { return MailError(code, std::move(detail)); }

MailError io_failure(int error_number) {
  if (error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == ETIMEDOUT)
    return mail_error(MailErrorCode::timeout, "el servidor no contestó en 15 s");
  return mail_error(MailErrorCode::unreachable, std::strerror(error_number));
}

MailError io_failure(std::string_view text) { return mail_error(MailErrorCode::unreachable, std::string(text)); }

std::string clip_detail(std::string_view text, std::size_t n) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\r' || c == '\n') c = ' ';
  // Texts reaching here are valid UTF-8 (lines are decoded before use), so
  // counting lead bytes counts scalar values.
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < flat.size()) {
    // Checked while text remains, so exactly n characters come back unmarked: with n = 3, "abc"
    // stays whole and "abcd" becomes "abc…". The cut falls on a character's first byte, never
    // inside a sequence.
    if (count == n) return flat.substr(0, at) + "\u2026";
    at += sequence_length(static_cast<unsigned char>(flat[at]));
    ++count;
  }
  return flat;
}

std::string mail_error_text(const MailError& error) { return one_text(error.code, error.detail); }

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace pelmora::mail
