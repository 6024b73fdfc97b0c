#pragma once
// Sending one finished message over SMTP, and the authenticated opener shared
// with the account check.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/credentials.h"
#include "mime/export_message.h"
#include "net/connection.h"
#include "net/server_settings.h"
#include "support/json.h"

namespace pelmora::mail {

// The answer of mail_send and of the account checks: a refusal is an answer, not a failure.
struct CommandResult {
  bool ok = false;
  std::string code;                   // "ok" or a MailError code or "credential"
  std::optional<std::string> detail;  // Spanish text
};
Json to_json(const CommandResult& result);
CommandResult command_result_ok(std::string detail);
CommandResult command_result_from(const MailError& error);

struct SmtpReply {
  uint16_t code = 0;
  std::vector<std::string> lines;  // each line without its first four characters, trimmed
  std::string first_line;          // the first line as the server wrote it
  std::string text() const;        // lines joined with one space
};

// An open, authenticated connection and "SMTP · " + the greeting line (clipped to 120).
struct SmtpSession {
  Connection connection;
  std::string greeting;
};

// Reads one reply whose first line is already in hand (continuation lines follow
// while the fourth character is "-", at most 41 lines in all).
SmtpReply read_smtp_reply(Connection& connection, std::string first_line);
// Writes `command` (an empty one writes an empty line) and reads one reply.
SmtpReply smtp_read_reply(Connection& connection, std::string_view command);

// The domain after the last "@" of the user name, trimmed and lower-cased; "localhost"
// when there is none or it holds white space.
std::string ehlo_domain(const std::string& username);
std::vector<std::string> parse_auth_mechanisms(const std::string& ehlo_text);
// Transparency for DATA: a "." more at every line start with a dot, CR LF at the end
// when missing, then the ".\r\n" terminator.
std::string dot_stuff(std::string_view bytes);

// Connect, greeting, EHLO, STARTTLS when asked, AUTH. Throws MailError.
SmtpSession smtp_open(const ServerSettings& server, const std::string& username, const Credential& credential);

// Sends QUIT and reads its reply, ignoring every outcome.
void smtp_quit(SmtpSession& session);

// The message sent with the credential given: checks, session, envelope, data, goodbye.
// Every outcome is a result; nothing throws.
CommandResult send_message(const ServerSettings& server, const std::string& username, const Credential& credential,
                           const ExportMessage& message);

}  // namespace pelmora::mail
