#pragma once
// The failure of a mail or HTTPS operation: a fixed code and a Spanish detail.
//
// Codes: "config", "unreachable", "timeout", "tls", "protocol", "auth", "oauth",
// "scope", "missing", "rejected". Details start in lower case and end without a
// full stop, or quote the server or the system.
//
// MailError is thrown; its what() is mail_error_text(), so one that reaches the
// command boundary unhandled still answers the page in the one-text form.
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelmora::mail {

enum class MailErrorCode { config, unreachable, timeout, tls, protocol, auth, oauth, scope, missing, rejected };

// The code as the page reads it: "config", "unreachable", ...
std::string_view mail_error_word(MailErrorCode code);

class MailError : public std::runtime_error {
 public:
  MailError(MailErrorCode code, std::string detail);
  MailErrorCode code;
  std::string detail;
};

// A failure value to throw: `throw mail_error(MailErrorCode::config, "falta el servidor");`
MailError mail_error(MailErrorCode code, std::string detail);

// A failed socket or TLS read/write: "timeout" with "el servidor no contestó en 15 s"
// when the 15 s time-out ran out (EAGAIN, EWOULDBLOCK, ETIMEDOUT), else
// "unreachable" with the system's text, unclipped.
MailError io_failure(int error_number);
// Any other failed read or write (TLS library text, early end): "unreachable" with it.
MailError io_failure(std::string_view text);

// CR and LF become spaces; more than n characters (Unicode scalar values) are cut
// to n followed by "…".
std::string clip_detail(std::string_view text, std::size_t n);

// "{code}: {detail clipped to 300}": how a MailError leaves an IPC command.
std::string mail_error_text(const MailError& error);

// True when the text holds a CR or an LF anywhere; guards user names, secrets and
// addresses before they go into a protocol line.
bool has_line_break(std::string_view text);

}  // namespace pelmora::mail
