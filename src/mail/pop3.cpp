/*
 * Speaks the client side of POP3 over a Connection. pop3_open logs in, one-line exchanges go
 * through pop3_command, and multi-line answers share one bounded reader, whether they are a
 * message or a listing. Commands pass through pop3_send, which sets the deadline before writing;
 * the answer then has to be read in full before the next command, or replies and commands fall out
 * of step. Listings are gathered as one text and then parsed line by line. Protocol failures are
 * thrown, except in pop3_quit, which turns a MailError into false.
 */
#include "mail/pop3.h"

#include <algorithm>
#include <charconv>

#include "mime/message_types.h"
#include "mime/mime_codec.h"
#include "mime/parser.h"
#include "support/fnv.h"

namespace pelmora::mail {
namespace {

[[noreturn]] void fail(MailErrorCode code, std::string detail) { throw mail_error(code, std::move(detail)); }

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t start = line.find_first_not_of(" \t\r\n\f\v", at);
    if (start == std::string::npos) break;
    std::size_t end = line.find_first_of(" \t\r\n\f\v", start);
    if (end == std::string::npos) end = line.size();
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

template <typename Number>
std::optional<Number> decimal(std::string word) {
  // One leading "+" is allowed and removed by hand because from_chars does not take it; "++5"
  // still fails the digit check.
  if (word.starts_with("+")) word.erase(0, 1);
  // The empty test is needed because all_of is true for an empty word, such as what is left of a
  // lone "+".
  if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  Number value{};
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Catches values too large for the type: 4294967296 read as uint32_t is refused, not wrapped.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

// Different UIDLs can in principle share a value, since only 52 bits are kept. Zero is folded into
// 1, so callers never get 0.
uint64_t uidl_hashes(const std::string& uidl) {
  uint64_t id = fnv::fnv1a64(uidl) & 0xfffffffffffffULL;
  return id == 0 ? 1 : id;
}

// Words after the second are ignored: "1 abc x" gives number 1 and uidl "abc". A first word that
// is not a number yields nothing.
std::optional<UidlEntry> parse_uidl_line(const std::string& line) {
  auto w = words(line);
  if (w.size() < 2) return std::nullopt;
  auto number = decimal<uint32_t>(w[0]);
  if (!number) return std::nullopt;
  return UidlEntry{*number, w[1]};
}

std::optional<SizeEntry> parse_stat_line(const std::string& line) {
  auto w = words(line);
  if (w.size() < 2) return std::nullopt;
  auto number = decimal<uint32_t>(w[0]);
  auto size = decimal<uint64_t>(w[1]);
  if (!number || !size) return std::nullopt;
  return SizeEntry{*number, *size};
}

// Only the first three bytes are compared, in either case; what follows is left to the caller.
bool pop3_expect_ok(const std::string& status_line) {
  return status_line.size() >= 3 && iequals_ascii(std::string_view(status_line).substr(0, 3), "+OK");
}

Connection pop3_open(const ServerSettings& server, const std::string& username, const Credential& credential,
                     std::string* greeting_out) {
  // The credential checks run before connecting, so a login that cannot work costs no network
  // exchange.
  if (trim_text(credential.text).empty()) fail(MailErrorCode::config, "falta la clave");
  // A line break would end the USER or PASS line early, and the server would take the rest as
  // another command.
  if (has_line_break(username) || has_line_break(credential.text))
    fail(MailErrorCode::config, "el usuario o la clave tienen un salto de línea");
  if (credential.kind == Credential::Kind::access_token)
    fail(MailErrorCode::auth, "POP3 no entra con un token de OAuth: elegí IMAP, o una contraseña de aplicación");
  Connection c = connect_server(server);
  std::string greeting = read_reply_line(c);
  if (!pop3_expect_ok(greeting)) fail(MailErrorCode::protocol, "el saludo no fue +OK: " + clip_detail(greeting, 160));
  if (is_starttls(server)) {
    // The upgrade comes before USER and PASS, and a refusal stops here, so a login that asked for
    // STARTTLS does not go on unencrypted.
    std::string answer = pop3_command(c, "STLS");
    if (!pop3_expect_ok(answer)) fail(MailErrorCode::tls, "el servidor no aceptó STLS: " + clip_detail(answer, 160));
    c = starttls_upgrade(std::move(c));
  }
  std::string answer = pop3_command(c, "USER " + username);
  if (!pop3_expect_ok(answer)) fail(MailErrorCode::auth, clip_detail(answer, 200));
  answer = pop3_command(c, "PASS " + credential.text);
  if (!pop3_expect_ok(answer)) fail(MailErrorCode::auth, clip_detail(answer, 200));
  // Filled only once the login has succeeded; a failed login leaves the caller's string untouched.
  if (greeting_out) *greeting_out = greeting;
  return c;
}

std::string pop3_command(Connection& c, const std::string& command) {
  pop3_send(c, command);
  return read_reply_line(c);
}

void pop3_send(Connection& c, const std::string& command) {
  set_exchange_deadline(c, exchange_budget());
  write_line(c, command);
}

std::string pop3_read_multiline(Connection& c, const std::string& command, std::uint64_t expected_bytes) {
  pop3_send(c, command);
  return pop3_read_multiline_answer(c, expected_bytes);
}

namespace {

// The body of a "+OK" multi-line answer: at most max_bytes, each line counting line_cost
// besides its bytes.
std::string read_multiline(Connection& c, std::uint64_t expected_bytes, std::size_t max_bytes, std::size_t line_cost,
                           const char* too_large) {
  std::string status = read_reply_line(c);
  // The deadline set with the command covers the status line; from here it is replaced by one
  // sized for the expected body.
  set_exchange_deadline(c, exchange_budget_for_bytes(expected_bytes));
  if (!pop3_expect_ok(status)) fail(MailErrorCode::protocol, clip_detail(status, 200));
  // The size LIST announced is room taken once (a lying server gets at most 16 MiB of it).
  std::string text;
  text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected_bytes, 16u * 1024 * 1024)));
  std::size_t lines_cost = 0;
  // Each line is read straight onto the end of the text and un-stuffed there.
  for (;;) {
    std::size_t start = text.size();
    std::size_t length = append_raw_line(c, text);
    // A lone dot ends the answer and is cut from the text. A line of two dots has length 2, so it
    // loses one dot below and stays as content.
    if (length == 1 && text[start] == '.') {
      text.resize(start);
      break;
    }
    if (length > 0 && text[start] == '.') text.erase(start, 1);
    lines_cost += line_cost;
    // The 2 stands for the CR LF added next. With the listing cost of 48, a line "1 120" counts 5
    // + 2 + 48 = 55 bytes towards the limit.
    if (text.size() + 2 + lines_cost > max_bytes) fail(MailErrorCode::protocol, too_large);
    text += "\r\n";
  }
  return text;
}

// Lines the parser refuses are skipped and do not fail the listing. A last piece without CR LF is
// still parsed, and stepping 2 past the end then stops the loop.
template <typename Entry>
std::vector<Entry> listing_entries(const std::string& listing, std::optional<Entry> (*parse)(const std::string&)) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find("\r\n", at);
    if (end == std::string::npos) end = listing.size();
    if (auto entry = parse(listing.substr(at, end - at))) entries.push_back(std::move(*entry));
    at = end + 2;
  }
  return entries;
}

}  // namespace

// A line cost of 0 means that only the text itself counts towards kMaxReadBytes.
std::string pop3_read_multiline_answer(Connection& c, std::uint64_t expected_bytes) {
  return read_multiline(c, expected_bytes, kMaxReadBytes, 0, "el servidor mandó un mensaje demasiado grande");
}

std::string pop3_read_listing(Connection& c, const std::string& command) {
  pop3_send(c, command);
  return read_multiline(c, 0, kPop3MaxListingBytes, kPop3ListingLineCost,
                        "el servidor mandó una respuesta demasiado grande");
}

std::vector<UidlEntry> pop3_uidl(Connection& c) {
  return listing_entries(pop3_read_listing(c, "UIDL"), parse_uidl_line);
}

std::vector<SizeEntry> pop3_list(Connection& c) {
  return listing_entries(pop3_read_listing(c, "LIST"), parse_stat_line);
}

// A refusal and a lost connection both give false, so a caller cannot tell from it that the server
// dropped the deletions.
bool pop3_quit(Connection& c) {
  try {
    return pop3_expect_ok(pop3_command(c, "QUIT"));
  } catch (const MailError&) {
    return false;
  }
}

}  // namespace pelmora::mail
