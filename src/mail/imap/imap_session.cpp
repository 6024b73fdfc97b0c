/*
 * Runs the IMAP dialogue over one connection. imap_send_tagged numbers and writes a command,
 * imap_read_response_each pulls lines through imap_read_line until the one carrying that tag, and
 * imap_command joins both for callers that want the whole answer. imap_login fixes the order of a
 * sign-in: greeting, STARTTLS where configured, credentials, capabilities. The ImapSession holds
 * what lasts between commands: the tag counter, the folder_news count raised while lines are read,
 * and the listing that imap_select drops.
 */
#include "mail/imap/imap_session.h"

#include "mail/imap/imap_syntax.h"
#include "mail/sasl.h"
#include "net/mail_error.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

// The prefix must be given in upper case, since only the text is converted.
bool starts_with_upper(std::string_view text, std::string_view prefix) { return ascii_upper(text).starts_with(prefix); }

}  // namespace

std::string imap_send_tagged(ImapSession& session, std::string_view command) {
  // Raised before use, so the first tag of a session is "A1". The command goes out verbatim after
  // the tag, so arguments must already be quoted by the caller.
  ++session.tag_counter;
  std::string tag = "A";
  tag += std::to_string(session.tag_counter);
  std::string line = tag;
  line.push_back(' ');
  line += command;
  set_exchange_deadline(session.connection, exchange_budget());
  write_line(session.connection, line);
  return tag;
}

ResponseLine imap_read_line(ImapSession& session, std::size_t max_line) {
  std::string raw = read_raw_line(session.connection, max_line);
  // Decided before the move below empties raw.
  bool repaired = !utf8::is_valid(raw);
  ResponseLine line{repaired ? utf8::repair(raw) : std::move(raw), std::nullopt, repaired};
  // Counted here, at the single point where imap_command reads its lines, so a change announced
  // during an unrelated command still makes a kept listing stale.
  if (tells_folder_change(line.text)) ++session.folder_news;
  if (auto n = literal_size(line.text)) {
    // The literal's bytes follow the line directly. They must be taken off the connection now, or
    // the next read would treat message content as a response line.
    line.literal = read_exact_bytes(session.connection, static_cast<std::size_t>(*n));
    line.text += kLiteralMarker;
  }
  return line;
}

ResponseLine imap_read_response_each(ImapSession& session, const std::string& tag,
                                     const std::function<void(ResponseLine&&)>& on_line, std::size_t max_line,
                                     std::size_t max_answer) {
  std::size_t answered = 0;
  for (;;) {
    ResponseLine line = imap_read_line(session, max_line);
    // A bare "* 5 EXISTS" counts 96 + 10 = 106 bytes. The total is checked before the line is
    // handed on, so on_line never sees the line that passes the bound.
    answered += kAnswerLineCost + line.text.size() + (line.literal ? line.literal->size() : 0);
    if (answered > max_answer)
      throw mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
    // A line that announced a literal is not finished at its end, so it goes to on_line even if it
    // begins with the tag.
    if (!line.literal && is_tagged(line.text, tag)) {
      if (is_tagged_ok(line.text, tag)) return line;
      throw mail_error(MailErrorCode::protocol, clip_detail(line.text, 200));
    }
    on_line(std::move(line));
  }
}

std::vector<ResponseLine> imap_read_response(ImapSession& session, const std::string& tag, std::size_t max_line) {
  std::vector<ResponseLine> lines;
  ResponseLine done = imap_read_response_each(
      session, tag, [&](ResponseLine&& line) { lines.push_back(std::move(line)); }, max_line, kMaxAnswerBytes);
  lines.push_back(std::move(done));
  return lines;
}

std::vector<ResponseLine> imap_command(ImapSession& session, std::string_view command, std::size_t max_line) {
  std::string tag = imap_send_tagged(session, command);
  return imap_read_response(session, tag, max_line);
}

uint32_t imap_select(ImapSession& session, const std::string& folder) {
  // Dropped before the command is sent, so a SELECT that fails leaves no listing of the former
  // folder behind.
  session.listing.reset();
  return select_uid_validity(imap_command(session, "SELECT " + imap_mailbox(folder)));
}

void imap_noop(ImapSession& session) { imap_command(session, "NOOP"); }

void imap_logout(ImapSession& session, bool await) {
  if (await) {
    imap_command(session, "LOGOUT");
    return;
  }
  // The farewell without waiting takes the next tag as usual but reads nothing, so the connection
  // has an unread answer and can serve no further command.
  ++session.tag_counter;
  write_line(session.connection, "A" + std::to_string(session.tag_counter) + " LOGOUT");
}

void imap_authenticate_xoauth2(ImapSession& session, const std::string& username, const std::string& token) {
  if (!has_capability(imap_command(session, "CAPABILITY"), "XOAUTH2")) {
    throw mail_error(MailErrorCode::auth,
                     "el servidor no ofrece XOAUTH2: este buzón necesita una contraseña de aplicación");
  }
  // The command is sent without the token: the server must first answer with a "+" line, and only
  // then does the initial response go out on a line of its own.
  std::string tag = imap_send_tagged(session, "AUTHENTICATE XOAUTH2");
  std::string first = read_reply_line(session.connection);
  if (first.empty() || first.front() != '+') throw mail_error(MailErrorCode::protocol, clip_detail(first, 160));
  write_line(session.connection, xoauth2_initial_response(username, token));
  // At most 40 lines are read, so a stream of untagged lines cannot hold the sign-in open. Lines
  // that match no branch are skipped but still use up a turn.
  for (int i = 0; i < 40; ++i) {
    std::string line = read_reply_line(session.connection);
    if (!line.empty() && line.front() == '+') {
      write_line(session.connection, "");  // answer the error challenge so the server completes
    } else if (is_tagged(line, tag)) {
      if (is_tagged_ok(line, tag)) return;
      throw mail_error(MailErrorCode::auth, clip_detail(line, 200));
    } else if (starts_with_upper(line, "* BYE")) {
      throw mail_error(MailErrorCode::protocol, clip_detail(line, 160));
    }
  }
  throw mail_error(MailErrorCode::protocol, "el servidor no contestó al AUTHENTICATE XOAUTH2");
}

void take_capabilities(ImapSession& session, std::string_view said) {
  // Each flag is overwritten, not added to, so a later call replaces what an earlier one found. A
  // greeting with "[CAPABILITY IMAP4rev1 UIDPLUS]" sets uidplus and leaves gmail and binary false.
  const std::string words = ascii_upper(said);
  session.uidplus = words.find("UIDPLUS") != std::string::npos;
  session.gmail = words.find("X-GM-EXT-1") != std::string::npos;
  session.binary = words.find("BINARY") != std::string::npos;
}

ImapSession imap_login(const ServerSettings& server, const std::string& username, const ImapCredential& credential) {
  // This trimmed view serves only the test for an empty secret; the sign-in below uses
  // credential.secret as it was given.
  std::string_view secret = credential.secret;
  while (!secret.empty() && std::isspace(static_cast<unsigned char>(secret.front()))) secret.remove_prefix(1);
  while (!secret.empty() && std::isspace(static_cast<unsigned char>(secret.back()))) secret.remove_suffix(1);
  if (secret.empty()) throw mail_error(MailErrorCode::config, "falta la clave");
  // LOGIN puts both values inside one command line, where a line break would end the command and
  // start another.
  if (has_line_break(username) || has_line_break(credential.secret)) {
    throw mail_error(MailErrorCode::config, "el usuario o la clave tienen un salto de línea");
  }

  ImapSession session(connect_server(server));
  const std::string greeting_line = read_reply_line(session.connection);
  const std::string greeting = ascii_upper(greeting_line);
  if (!greeting.starts_with("* OK") && !greeting.starts_with("* PREAUTH")) {
    throw mail_error(MailErrorCode::protocol, clip_detail(greeting_line, 200));
  }
  // PREAUTH means the server already regards the connection as authenticated. LOGIN and
  // AUTHENTICATE are not valid in that state, so the credential is not sent.
  const bool preauth = greeting.starts_with("* PREAUTH");
  take_capabilities(session, greeting);

  if (is_starttls(server)) {
    std::string tag = imap_send_tagged(session, "STARTTLS");
    // Untagged lines that arrive before the STARTTLS completion are read and dropped; only the
    // tagged line decides.
    ResponseLine done = imap_read_line(session);
    while (done.literal || !is_tagged(done.text, tag)) done = imap_read_line(session);
    if (!is_tagged_ok(done.text, tag)) {
      throw mail_error(MailErrorCode::tls, "el servidor no aceptó STARTTLS: " + clip_detail(done.text, 160));
    }
    // Only the connection is replaced. The tag counter goes on, so after STARTTLS as "A1" the next
    // command is "A2".
    session.connection = starttls_upgrade(std::move(session.connection));
  }

  if (!preauth) {
    if (credential.kind == ImapCredential::Kind::AccessToken) {
      imap_authenticate_xoauth2(session, username, credential.secret);
    } else {
      try {
        imap_command(session, "LOGIN " + imap_quote(username) + " " + imap_quote(credential.secret));
      } catch (const MailError& e) {
        // imap_command reports a tagged NO as "protocol"; here it becomes "auth" with the same
        // detail, so the caller can tell a refused sign-in.
        throw mail_error(MailErrorCode::auth, e.detail);
      }
    }
  }

  // Servers may offer other capabilities once signed in, so they are asked again. The flags change
  // only after the whole answer has arrived, and a failure here does not undo the login.
  try {
    std::string said;
    for (const auto& line : imap_command(session, "CAPABILITY")) said += line.text + "\n";
    take_capabilities(session, said);
  } catch (const MailError&) {
    // The greeting's capabilities stay.
  }
  return session;
}

}  // namespace pelmora::mail
