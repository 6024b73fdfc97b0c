/*
 * Signs in to a mail server over IMAP, POP3 or SMTP to learn whether the settings and the
 * credential work. The public functions all go through probe, which turns down unusable input
 * before connecting and then picks the protocol. Failures travel as MailError; run_probe turns
 * them into a CommandResult for the callers that want one. The IMAP conversation is written out
 * here, while POP3 and SMTP use their own modules' open functions. A caller may pass a slot for
 * the IMAP session, which can then stay signed in.
 */
#include "mail/accounts.h"

#include <algorithm>

#include "mail/imap/imap_syntax.h"
#include "mail/pop3.h"
#include "mail/sasl.h"
#include "mail/smtp.h"
#include "mime/mime_codec.h"
#include "net/connection.h"

namespace pelmora::mail {
namespace {

// Bounds the wait for one command's answer, so a server that keeps talking without it cannot hold
// the probe for ever.
constexpr std::size_t kMaxUntaggedLines = 40;

[[noreturn]] void fail(MailErrorCode code, std::string detail) { throw mail_error(code, std::move(detail)); }

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

bool is_bye(const std::string& line) { return upper(line).starts_with("* BYE"); }

// Works for two-character tags only: the line's first two characters are compared with the whole
// tag. For "a1", "a1 OK" matches and "a10 OK" does not, as its third character is no space.
bool is_tagged(const std::string& line, std::string_view tag) {
  return line.size() >= 3 && line.compare(0, 2, tag) == 0 && line[2] == ' ';
}

// The second word of a tagged line, upper-cased.
std::string status_word(const std::string& line) {
  // "a2 ok done" gives "OK"; a line without a space, or with nothing after it, gives an empty
  // word, which callers treat as neither OK nor NO.
  std::size_t start = line.find_first_not_of(' ', line.find(' '));
  if (start == std::string::npos) return {};
  std::size_t end = line.find_first_of(" \t", start);
  return upper(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// tagged() needs at least one line; probe_read_tagged returns only once it has stored the tagged
// one.
struct Tagged {
  std::vector<std::string> lines;  // every line read, the tagged one last
  const std::string& tagged() const { return lines.back(); }
};

Tagged probe_read_tagged(Connection& c, std::string_view tag) {
  Tagged out;
  while (out.lines.size() < kMaxUntaggedLines) {
    std::string line = read_reply_line(c);
    // The server closes after a BYE, so waiting on for the tagged line would be pointless.
    if (is_bye(line)) fail(MailErrorCode::protocol, "el servidor se despidió: " + clip_detail(line, 160));
    bool done = is_tagged(line, tag);
    out.lines.push_back(std::move(line));
    if (done) return out;
  }
  fail(MailErrorCode::protocol, "el servidor no contestó al comando " + std::string(tag));
}

// Whether the lines of a sign-in named the server's capabilities (most servers put them in the
// login's OK): a session kept from the probe knows them without asking.
bool told_capabilities(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    std::string text = upper(line);
    return text.starts_with("* CAPABILITY ") || text.find("[CAPABILITY ") != std::string::npos;
  });
}

// `keep` may be null; it is filled only after an OK that came with capabilities.
std::string probe_imap(const ServerSettings& server, const std::string& username, const Credential& credential,
                       std::optional<ImapSession>* keep) {
  Connection c = connect_server(server);
  std::string greeting = read_reply_line(c);
  std::string head = upper(greeting);
  if (!head.starts_with("* OK") && !head.starts_with("* PREAUTH"))
    fail(MailErrorCode::protocol, "el saludo no fue OK: " + clip_detail(greeting, 160));
  if (is_starttls(server)) {
    write_line(c, "a1 STARTTLS");
    Tagged answer = probe_read_tagged(c, "a1");
    if (status_word(answer.tagged()) != "OK")
      fail(MailErrorCode::tls, "el servidor no aceptó STARTTLS: " + clip_detail(answer.tagged(), 160));
    // The upgrade comes before the user name or credential is written, and the rest of the
    // conversation uses the connection it hands back.
    c = starttls_upgrade(std::move(c));
  }
  std::string last;
  std::vector<std::string> signed_in;  // what the server said as it let us in
  if (credential.kind == Credential::Kind::password) {
    write_line(c, "a2 LOGIN " + imap_quote(username) + " " + imap_quote(credential.text));
    signed_in = probe_read_tagged(c, "a2").lines;
    last = signed_in.back();
  } else {
    write_line(c, "a2 CAPABILITY");
    Tagged capability = probe_read_tagged(c, "a2");
    // All lines are joined in upper case, so XOAUTH2 is found on whichever line and in whatever
    // case the server names it.
    std::string all;
    for (const auto& line : capability.lines) all += upper(line) + "\n";
    if (all.find("XOAUTH2") == std::string::npos)
      fail(MailErrorCode::auth, "el servidor no ofrece XOAUTH2: este buzón necesita una contraseña de aplicación");
    write_line(c, "a3 AUTHENTICATE XOAUTH2");
    std::string go_on = read_reply_line(c);
    if (!go_on.starts_with("+")) fail(MailErrorCode::protocol, clip_detail(go_on, 160));
    write_line(c, xoauth2_initial_response(username, credential.text));
    // Counts continuations and untagged lines alike: after 40 reads without a tagged answer the
    // probe gives up.
    for (std::size_t n = 0;; ++n) {
      if (n == kMaxUntaggedLines) fail(MailErrorCode::protocol, "el servidor no contestó al comando a3");
      std::string line = read_reply_line(c);
      if (line.starts_with("+")) {
        write_line(c, "");  // the server's complaint; the empty answer brings the tagged NO
        continue;
      }
      if (is_bye(line)) fail(MailErrorCode::protocol, clip_detail(line, 160));
      signed_in.push_back(line);
      if (is_tagged(line, "a3")) {
        last = line;
        break;
      }
    }
  }
  std::string status = status_word(last);
  if (status == "OK") {
    // Without capabilities in the sign-in lines the session is not kept, even when the caller
    // offers a slot.
    if (keep && told_capabilities(signed_in)) {
      std::string said;
      for (const auto& line : signed_in) said += line + "\n";
      // The connection moves into the kept session here, so LOGOUT belongs to the other branch
      // only.
      take_capabilities(keep->emplace(std::move(c)), said);
    } else {
      write_line(c, "a3 LOGOUT");
    }
    return "IMAP · " + clip_detail(greeting, 120);
  }
  // NO and BAD count as a refused sign-in; any other word, or none, is a protocol failure.
  if (status == "NO" || status == "BAD") fail(MailErrorCode::auth, clip_detail(last, 200));
  fail(MailErrorCode::protocol, clip_detail(last, 200));
}

std::string probe_pop3(const ServerSettings& server, const std::string& username, const Credential& credential) {
  std::string greeting;
  Connection c = pop3_open(server, username, credential, &greeting);
  // The sign-in is already proven by now, so the answer to QUIT is not read.
  write_line(c, "QUIT");
  return "POP3 · " + clip_detail(greeting, 120);
}

std::string probe_smtp(const ServerSettings& server, const std::string& username, const Credential& credential) {
  SmtpSession session = smtp_open(server, username, credential);
  smtp_quit(session);
  return session.greeting;
}

std::string probe(const std::string& protocol, const ServerSettings& server, const std::string& username,
                  const Credential& credential, std::optional<ImapSession>* keep) {
  // These checks run before any connection is opened. A line break inside a value would end the
  // command early and make the rest a command of its own.
  if (trim_text(credential.text).empty()) fail(MailErrorCode::config, "falta la clave");
  if (has_line_break(username) || has_line_break(credential.text))
    fail(MailErrorCode::config, "el usuario o la credencial tienen un salto de línea");
  if (protocol == "imap") return probe_imap(server, username, credential, keep);
  if (protocol == "pop3") return probe_pop3(server, username, credential);
  if (protocol == "smtp") return probe_smtp(server, username, credential);
  fail(MailErrorCode::config, "protocolo desconocido: " + protocol);
}

// Only MailError becomes a result; other exceptions pass through to the caller.
CommandResult run_probe(const std::string& protocol, const ServerSettings& server, const std::string& username,
                        const Credential& credential, std::optional<ImapSession>* keep) {
  try {
    return command_result_ok(probe(protocol, server, username, credential, keep));
  } catch (const MailError& e) {
    // The slot may have been filled before the failure, so it is emptied: a failed result never
    // carries a session.
    if (keep) keep->reset();
    return command_result_from(e);
  }
}

}  // namespace

std::string probe_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                          const Credential& credential) {
  return probe(protocol, server, username, credential, nullptr);
}

CommandResult check_account(const std::string& protocol, const ServerSettings& server, const std::string& username,
                            const Credential& credential) {
  return run_probe(protocol, server, username, credential, nullptr);
}

// The session stays empty for POP3 and SMTP, and for an IMAP server that did not name its
// capabilities.
CheckedAccount check_account_keeping(const std::string& protocol, const ServerSettings& server,
                                     const std::string& username, const Credential& credential) {
  CheckedAccount out;
  out.result = run_probe(protocol, server, username, credential, &out.session);
  return out;
}

}  // namespace pelmora::mail
