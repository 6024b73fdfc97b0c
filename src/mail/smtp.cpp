/*
 * Sends one message over SMTP and reports the outcome as a CommandResult. send_message checks the
 * credential and the envelope first; smtp_open then connects, upgrades to TLS when asked and
 * authenticates, transmit carries the envelope and body, and smtp_quit says goodbye. Refusals of
 * the envelope or the message come back as values, while login, protocol and connection failures
 * are thrown and turned into a result in send_message. Commands and replies run in lockstep, so a
 * reply has to be read whole before the next command goes out.
 */
#include "mail/smtp.h"

#include <algorithm>
#include <utility>

#include "mail/sasl.h"
#include "mime/mime_codec.h"
#include "mime/writer.h"
#include "support/base64.h"

namespace pelmora::mail {
namespace {

// Counts the first line too, and keeps a server that sends continuation lines without end from
// holding read_smtp_reply in its loop.
constexpr std::size_t kMaxReplyLines = 41;

bool starts_with_three_digits(const std::string& line) {
  return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// Drops the three digits and the separator after them; a bare "250" or "250 " has no text.
std::string line_text(const std::string& line) { return line.size() <= 4 ? std::string() : trim_text(line.substr(4)); }

bool has_space(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string joined(const std::vector<std::string>& lines, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

[[noreturn]] void fail(MailErrorCode code, std::string detail) { throw mail_error(code, std::move(detail)); }

// 503 counts as well because it is the standard answer to AUTH on a session that is already
// authenticated.
bool authenticated(const SmtpReply& reply) { return reply.code == 235 || reply.code == 503; }

void authenticate_with_token(Connection& c, const std::string& username, const std::string& token,
                             const std::vector<std::string>& mechanisms) {
  // Checked before sending, so the token does not go to a server that does not list the mechanism.
  // The exact comparison works because parse_auth_mechanisms puts names in upper case.
  if (std::find(mechanisms.begin(), mechanisms.end(), "XOAUTH2") == mechanisms.end())
    fail(MailErrorCode::auth, "el servidor no ofrece XOAUTH2: este buzón necesita una contraseña de aplicación");
  SmtpReply reply = smtp_read_reply(c, "AUTH XOAUTH2 " + xoauth2_initial_response(username, token));
  if (authenticated(reply)) return;
  if (reply.code == 334) {
    // The server's JSON complaint; an empty line ends the exchange and brings the real refusal.
    SmtpReply final_reply = smtp_read_reply(c, "");
    fail(MailErrorCode::auth, std::to_string(final_reply.code) + " · " + clip_detail(final_reply.text(), 200));
  }
  fail(MailErrorCode::auth, clip_detail(reply.text(), 200));
}

// Tries PLAIN when offered and falls back to LOGIN. A server that lists neither still gets AUTH
// LOGIN, and its answer decides.
void authenticate_with_password(Connection& c, const std::string& username, const std::string& password,
                                const std::vector<std::string>& mechanisms) {
  auto offered = [&](const char* name) {
    return std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end();
  };
  const bool plain = offered("PLAIN");
  const bool login = offered("LOGIN");
  if (plain) {
    std::string blob;
    // The layout is an empty authorization identity, NUL, user, NUL, password; user "a" with
    // password "b" gives the bytes 00 61 00 62. The NULs are pushed one by one because appending a
    // C string would stop at them.
    blob.push_back('\0');
    blob += username;
    blob.push_back('\0');
    blob += password;
    SmtpReply reply = smtp_read_reply(c, "AUTH PLAIN " + base64::encode(blob));
    if (authenticated(reply)) return;
    // These two codes are a verdict on the login itself, so LOGIN is not tried with the same
    // password. Other refusals move on to it when it is offered.
    if (reply.code == 534 || reply.code == 535) fail(MailErrorCode::auth, clip_detail(reply.text(), 200));
    if (!login) fail(MailErrorCode::auth, "ningún mecanismo aceptó la clave: " + clip_detail(reply.text(), 160));
  }
  SmtpReply reply = smtp_read_reply(c, "AUTH LOGIN");
  if (reply.code != 334)
    fail(MailErrorCode::auth,
         "AUTH LOGIN respondió " + std::to_string(reply.code) + ": " + clip_detail(reply.text(), 160));
  // LOGIN asks for the user and then the password with a 334 each; only the code is looked at, not
  // the prompt's text.
  reply = smtp_read_reply(c, base64::encode(username));
  if (reply.code != 334) fail(MailErrorCode::auth, "el usuario no fue aceptado (" + std::to_string(reply.code) + ")");
  reply = smtp_read_reply(c, base64::encode(password));
  if (!authenticated(reply)) fail(MailErrorCode::auth, clip_detail(reply.text(), 200));
}

CommandResult refusal(const std::string& code, std::string detail) {
  return CommandResult{false, code, std::move(detail)};
}

// An envelope address goes inside "<>" on a command line: nothing there may end
// the line or the angle brackets early.
bool fit_for_envelope(const std::string& address) {
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return c == '<' || c == '>' || c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Filled by check_envelope with trimmed addresses; transmit places them between angle brackets
// without checking them again.
struct Envelope {
  std::string sender;
  std::vector<std::string> recipients;
};

// The checks before any connection; the first failure decides the answer.
std::optional<CommandResult> check_envelope(const ExportMessage& message, Envelope& envelope) {
  envelope.sender = trim_text(message.from.email);
  if (envelope.sender.empty() || has_line_break(envelope.sender) || !fit_for_envelope(envelope.sender))
    return refusal("config", "el correo no tiene un remitente válido");
  std::vector<std::string> folded;
  for (const auto* list : {&message.to, &message.cc, &message.bcc}) {
    for (const ExportAddress& a : *list) {
      std::string address = trim_text(a.email);
      // Blank entries are skipped and are no error; the message is refused only if no recipient
      // remains at the end.
      if (address.empty()) continue;
      if (has_line_break(address))
        return refusal("config", "la dirección «" + clip_detail(address, 120) + "» tiene un salto de línea");
      if (!fit_for_envelope(address))
        return refusal("config",
                       "la dirección «" + clip_detail(address, 120) + "» tiene caracteres que no van en un sobre");
      std::string key = ascii_lower(address);
      if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
      folded.push_back(std::move(key));
      envelope.recipients.push_back(std::move(address));
    }
  }
  if (envelope.recipients.empty()) return refusal("config", "el correo no tiene destinatarios");
  return std::nullopt;
}

// MAIL FROM to the reply after the body. A refusal is answered; I/O failures throw.
CommandResult transmit(SmtpSession& session, const Envelope& envelope, const ExportMessage& message) {
  Connection& c = session.connection;
  auto quoted = [](const SmtpReply& r) { return clip_detail(r.text(), 200); };
  SmtpReply reply = smtp_read_reply(c, "MAIL FROM:<" + envelope.sender + ">");
  if (reply.code != 250)
    return refusal("rejected", "el remitente fue rechazado (" + std::to_string(reply.code) + "): " + quoted(reply));
  // One refused recipient refuses the whole message. This happens before DATA, so the recipients
  // already accepted receive nothing either.
  for (const std::string& recipient : envelope.recipients) {
    reply = smtp_read_reply(c, "RCPT TO:<" + recipient + ">");
    // 251 also means accepted: the user is not local and the server will forward.
    if (reply.code != 250 && reply.code != 251)
      return refusal("rejected",
                     "«" + recipient + "» fue rechazado (" + std::to_string(reply.code) + "): " + quoted(reply));
  }
  reply = smtp_read_reply(c, "DATA");
  if (reply.code != 354)
    return refusal("rejected",
                   "el servidor no aceptó el cuerpo (" + std::to_string(reply.code) + "): " + quoted(reply));
  // Only the reply to the final dot says whether the message was taken; anything the
  // server says before it has the body is out of turn.
  if (has_unread_bytes(c)) fail(MailErrorCode::protocol, "el servidor contestó antes de recibir el cuerpo del mensaje");
  // Bcc addresses travel only in the envelope.
  std::string body = dot_stuff(build_message(message, Bcc::Omitted));
  // Replaces the short command deadline with one sized for the body after dot-stuffing, which is
  // what actually travels.
  set_exchange_deadline(c, exchange_budget_for_bytes(body.size()));
  std::string_view final_dot = ".\r\n";
  // All but the final dot goes first, so the check below runs while the server still cannot have a
  // complete message. dot_stuff ends its output in these three bytes, so the subtraction cannot
  // wrap.
  send_all(c, std::string_view(body).substr(0, body.size() - final_dot.size()));
  if (has_unread_bytes(c)) fail(MailErrorCode::protocol, "el servidor contestó antes de recibir el cuerpo del mensaje");
  send_all(c, final_dot);
  // Reads the reply directly because smtp_read_reply would write another line and reset the
  // deadline meant for the body.
  reply = read_smtp_reply(c, read_reply_line(c));
  if (reply.code != 250) {
    // Starts from the raw first line, so the server's code stays in the quoted detail.
    std::string whole = reply.first_line;
    for (std::size_t i = 1; i < reply.lines.size(); ++i) whole += " " + reply.lines[i];
    return refusal("rejected",
                   "el mensaje no fue aceptado (" + std::to_string(reply.code) + "): " + clip_detail(whole, 200));
  }
  // The detail of a success is the session's greeting, not the server's last reply.
  return command_result_ok(session.greeting);
}

}  // namespace

Json to_json(const CommandResult& result) {
  Json j = Json::object();
  j["ok"] = result.ok;
  j["code"] = result.code;
  j["detail"] = result.detail ? Json(*result.detail) : Json(nullptr);
  return j;
}

CommandResult command_result_ok(std::string detail) { return CommandResult{true, "ok", std::move(detail)}; }

// An empty detail becomes an absent one, which to_json writes as null.
CommandResult command_result_from(const MailError& error) {
  return CommandResult{false, std::string(mail_error_word(error.code)),
                       error.detail.empty() ? std::nullopt : std::optional(error.detail)};
}

std::string SmtpReply::text() const { return joined(lines, " "); }

// A hyphen after the code announces another line. "250-mx", "250-SIZE" and "250 HELP" give code
// 250 and the texts "mx", "SIZE" and "HELP"; first_line keeps the raw opening line.
SmtpReply read_smtp_reply(Connection& c, std::string first_line) {
  if (!starts_with_three_digits(first_line))
    fail(MailErrorCode::protocol, "respuesta inesperada: " + clip_detail(first_line, 160));
  SmtpReply reply;
  // The digit check above guarantees that stoi gets three digits, so it cannot throw and the value
  // fits in 16 bits.
  reply.code = static_cast<uint16_t>(std::stoi(first_line.substr(0, 3)));
  reply.lines.push_back(line_text(first_line));
  reply.first_line = std::move(first_line);
  const std::string prefix = reply.first_line.substr(0, 3);
  std::string last = reply.first_line;
  while (last.size() >= 4 && last[3] == '-' && reply.lines.size() < kMaxReplyLines) {
    last = read_reply_line(c);
    // Each further line must repeat the same three digits; a different code means that the replies
    // are out of step.
    if (last.compare(0, 3, prefix) != 0 || last.size() < 3)
      fail(MailErrorCode::protocol, "respuesta partida rara: " + clip_detail(last, 160));
    reply.lines.push_back(line_text(last));
  }
  return reply;
}

// Renews the deadline for each command, so it covers the write and the whole reply. An empty
// command sends an empty line, which the token login uses to end its exchange.
SmtpReply smtp_read_reply(Connection& c, std::string_view command) {
  set_exchange_deadline(c, exchange_budget());
  write_line(c, command);
  return read_smtp_reply(c, read_reply_line(c));
}

std::string ehlo_domain(const std::string& username) {
  auto at = username.rfind('@');
  if (at == std::string::npos) return "localhost";
  std::string domain = ascii_lower(trim_text(username.substr(at + 1)));
  if (domain.empty() || has_space(domain)) return "localhost";
  return domain;
}

// Expects the reply texts without their codes, one per line. Both "AUTH " and "AUTH=" are read,
// and names are merged in order: "AUTH PLAIN LOGIN" followed by "AUTH=LOGIN" gives PLAIN and
// LOGIN.
std::vector<std::string> parse_auth_mechanisms(const std::string& ehlo_text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= ehlo_text.size()) {
    std::size_t end = ehlo_text.find('\n', at);
    if (end == std::string::npos) end = ehlo_text.size();
    std::string line = trim_text(ehlo_text.substr(at, end - at));
    std::transform(line.begin(), line.end(), line.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    if (line.size() >= 5 && (line.starts_with("AUTH ") || line.starts_with("AUTH="))) {
      std::size_t w = 5;
      while (w < line.size()) {
        std::size_t start = line.find_first_not_of(" \t\r\f\v", w);
        if (start == std::string::npos) break;
        std::size_t stop = line.find_first_of(" \t\r\f\v", start);
        if (stop == std::string::npos) stop = line.size();
        std::string word = line.substr(start, stop - start);
        if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
        w = stop;
      }
    }
    at = end + 1;
  }
  return out;
}

// Doubles a dot at the start of a line so the server does not take it for the end of the body,
// then adds the real end: ".a\r\n" becomes "..a\r\n.\r\n". A body without a closing CR LF gets one
// first, because the final dot has to stand on its own line.
std::string dot_stuff(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 64 + 8);
  // Whole lines are copied at once; a line that starts with a dot gets one more.
  for (std::size_t start = 0; start < bytes.size();) {
    if (bytes[start] == '.') out.push_back('.');
    std::size_t lf = bytes.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    out.append(bytes.data() + start, end - start);
    start = end;
  }
  if (!out.ends_with("\r\n")) out += "\r\n";
  out += ".\r\n";
  return out;
}

// The order is fixed: greeting, EHLO, optional STARTTLS with a second EHLO, then authentication.
// Any step that fails throws, so a returned session is logged in.
SmtpSession smtp_open(const ServerSettings& server, const std::string& username, const Credential& credential) {
  Connection c = connect_server(server);
  std::string greeting_line = read_reply_line(c);
  if (!greeting_line.starts_with("220"))
    fail(MailErrorCode::protocol, "el saludo no fue 220: " + clip_detail(greeting_line, 160));
  read_smtp_reply(c, greeting_line);  // a "220-" banner goes on for several lines

  const std::string ehlo = "EHLO " + ehlo_domain(username);
  SmtpReply reply = smtp_read_reply(c, ehlo);
  if (reply.code != 250)
    fail(MailErrorCode::protocol,
         "EHLO respondió " + std::to_string(reply.code) + ": " + clip_detail(reply.text(), 160));
  std::string ehlo_text = joined(reply.lines, "\n");

  if (is_starttls(server)) {
    // Only a copy is put in upper case for the search; ehlo_text keeps the server's spelling.
    std::string upper = ehlo_text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; });
    // Stops here when the upgrade was asked for but is not offered, so the login is not sent
    // unencrypted.
    if (upper.find("STARTTLS") == std::string::npos)
      fail(MailErrorCode::tls, "el servidor no ofrece STARTTLS en ese puerto");
    reply = smtp_read_reply(c, "STARTTLS");
    if (reply.code != 220) fail(MailErrorCode::tls, "STARTTLS respondió " + std::to_string(reply.code));
    c = starttls_upgrade(std::move(c));
    // EHLO is repeated because what was announced before the upgrade no longer holds; the
    // mechanisms below come from this second answer.
    reply = smtp_read_reply(c, ehlo);
    if (reply.code != 250)
      fail(MailErrorCode::tls, "después de STARTTLS, EHLO respondió " + std::to_string(reply.code));
    ehlo_text = joined(reply.lines, "\n");
  }

  std::vector<std::string> mechanisms = parse_auth_mechanisms(ehlo_text);
  // Without a listed mechanism the credential is not sent at all.
  if (mechanisms.empty())
    fail(MailErrorCode::auth, "el servidor no ofrece autenticación: no hay dónde probar la clave");
  if (credential.kind == Credential::Kind::access_token)
    authenticate_with_token(c, username, credential.text, mechanisms);
  else authenticate_with_password(c, username, credential.text, mechanisms);
  return SmtpSession{std::move(c), "SMTP · " + clip_detail(greeting_line, 120)};
}

void smtp_quit(SmtpSession& session) {
  try {
    smtp_read_reply(session.connection, "QUIT");
  } catch (const std::exception&) {
    // The message is already settled; how the goodbye goes changes nothing.
  }
}

CommandResult send_message(const ServerSettings& server, const std::string& username, const Credential& credential,
                           const ExportMessage& message) {
  // These checks and the envelope's run before connecting, and their refusals are returned
  // directly, without a session to close.
  if (trim_text(credential.text).empty()) return refusal("config", "falta la clave");
  if (has_line_break(username) || has_line_break(credential.text))
    return refusal("config", "el usuario o la credencial tienen un salto de línea");
  Envelope envelope;
  if (auto problem = check_envelope(message, envelope)) return *problem;

  try {
    SmtpSession session = smtp_open(server, username, credential);
    // A refusal is an ordinary value here, so the session still gets its QUIT; only a thrown
    // failure skips it.
    CommandResult result = transmit(session, envelope, message);
    smtp_quit(session);
    return result;
  } catch (const MailError& e) {
    // The connection failed under us: no QUIT on a dead line.
    return command_result_from(e);
  }
}

}  // namespace pelmora::mail
