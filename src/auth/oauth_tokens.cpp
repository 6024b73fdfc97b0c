/*
 * Keeps the OAuth token records and talks to the providers' token endpoints. post_form sends a
 * form over a mail Connection and returns the body of a 200 answer; parse_token_answer turns that
 * body into Tokens, for a first sign-in and for refresh_access_token alike. serialize_tokens and
 * parse_stored_tokens move the same record to and from the JSON kept in the keyring. JSON is read
 * through strict helpers that throw std::runtime_error, while network and provider failures are
 * MailError. Nothing here writes to the keyring, so callers store what they get.
 */
#include "auth/oauth_tokens.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>

#include "support/json.h"
#include "support/json_fields.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

// A token endpoint answers a few kilobytes; this keeps a broken one from
// filling memory.
constexpr std::size_t kMaxTokenAnswerBytes = 1'048'576;

// A decimal unsigned number with an optional leading "+", as a number reader
// takes it; nullopt when it is not one or does not fit `max`.
std::optional<uint64_t> read_decimal(std::string_view text, uint64_t max) {
  // One sign is dropped: "+80" reads as 80, while "-1", "++8", "8 0" and a lone "+" are refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying. With max 65535 and value 6553, a digit 5 passes
    // because (65535 - 5) / 10 is 6553, but a digit 6 gives 6552 and is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

#ifdef PELMORA_TESTING
// Guards g_base_override, which a test may replace while another thread builds endpoints.
std::mutex g_base_mutex;
std::string g_base_override;
#endif

// Stands in for the scheme and host alone; callers append the path. One override thus serves both
// providers and all their endpoints.
std::string base_or(const std::string& published) {
#ifdef PELMORA_TESTING
  std::lock_guard lock(g_base_mutex);
  if (!g_base_override.empty()) return g_base_override;
#endif
  return published;
}

// ----- strict JSON objects -----

// Parses an object, refusing a key that appears twice at the top level.
Json parse_object_strictly(const std::string& text) {
  std::set<std::string> seen;
  std::string duplicate;
  // The JSON library silently keeps one of two equal keys, so repeats are caught while it parses.
  // Depth 1 is the outermost object; nested objects may repeat keys. The first repeat is only
  // noted here, so a syntax error further on is reported ahead of it.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      if (!seen.insert(parsed.get<std::string>()).second && duplicate.empty()) duplicate = parsed.get<std::string>();
    }
    // Returning true keeps the value in the result; false would drop it.
    return true;
  };
  Json value;
  try {
    value = Json::parse(text, watch);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
  if (!duplicate.empty()) throw std::runtime_error("duplicate field `" + duplicate + "`");
  if (!value.is_object()) throw std::runtime_error(invalid_type(value, "a map"));
  return value;
}

// Points into the object, so it is valid only while that object lives unchanged. An absent key
// gives nullptr, but a key holding null gives a pointer to a null value; the readers below depend
// on the difference.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Optional text: absent or null is none.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw std::runtime_error(invalid_type(*v, "a string") + " (" + key + ")");
  return v->get<std::string>();
}

// Null is refused like any other non-text value, but empty text passes.
std::string required_text(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v) throw std::runtime_error(std::string("missing field `") + key + "`");
  if (!v->is_string()) throw std::runtime_error(invalid_type(*v, "a string") + " (" + key + ")");
  return v->get<std::string>();
}

// Only an absent key gives the empty default; null is an error here, unlike in optional_text.
std::string defaulted_text(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v) return "";
  if (!v->is_string()) throw std::runtime_error(invalid_type(*v, "a string") + " (" + key + ")");
  return v->get<std::string>();
}

// null_is_none is true for provider answers and false for our own stored record, where a null
// would mean a damaged entry. Text such as "3600", negative numbers and fractions are refused.
std::optional<uint64_t> optional_u64(const Json& object, const char* key, bool null_is_none) {
  const Json* v = member(object, key);
  if (!v || (null_is_none && v->is_null())) return std::nullopt;
  if (!v->is_number_unsigned()) throw std::runtime_error(invalid_type(*v, "u64") + " (" + key + ")");
  return v->get<uint64_t>();
}

// Caps the sum at the largest value. A huge lifetime then means an expiry that is never reached,
// where wrapping around would put it in the past.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Filled by split_url, which leaves a host that is not empty, a port that is always set and a path
// that starts with "/". A query stays part of the path.
struct Url {
  std::string scheme, host, path;
  uint16_t port = 0;
};

Url split_url(const std::string& url) {
  Url u;
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos)
    throw mail_error(MailErrorCode::config, "la dirección no sirve: " + clip_detail(url, 120));
  u.scheme = url.substr(0, scheme_end);
  std::string rest = url.substr(scheme_end + 3);
  std::size_t slash = rest.find('/');
  std::string authority = slash == std::string::npos ? rest : rest.substr(0, slash);
  u.path = slash == std::string::npos ? "/" : "/" + rest.substr(slash + 1);
  std::size_t colon = authority.rfind(':');
  if (colon != std::string::npos) {
    u.host = authority.substr(0, colon);
    std::string port_text = authority.substr(colon + 1);
    auto port = read_decimal(port_text, 65535);
    if (!port) throw mail_error(MailErrorCode::config, "el puerto no sirve: " + port_text);
    u.port = static_cast<uint16_t>(*port);
  } else {
    u.host = authority;
    // Any scheme other than https gets 80 here; security_for is what refuses the unknown ones.
    u.port = u.scheme == "https" ? 443 : 80;
  }
  if (u.host.empty()) throw mail_error(MailErrorCode::config, "la dirección no tiene servidor");
  return u;
}

// Allows plain HTTP to this machine alone, because the forms carry codes, tokens and client
// secrets. The result is the security word handed to connect_server.
std::string security_for(const Url& u) {
  if (u.scheme == "https") return "tls";
  if (u.scheme == "http") {
    if (u.host == "127.0.0.1" || u.host == "::1" || u.host == "localhost") return "none";
    throw mail_error(MailErrorCode::config, "el servidor de tokens no puede ser una dirección sin cifrar");
  }
  throw mail_error(MailErrorCode::config, "protocolo desconocido: " + u.scheme);
}

}  // namespace

// ----- providers -----

std::optional<Provider> parse_provider(const std::string& text) {
  // Aliases lead to one provider: " Gmail " gives google and "graph" gives microsoft. The names
  // from provider_name are accepted too, so a stored record can be read back.
  std::string p = ascii_lower(trim_ascii(text));
  if (p == "google" || p == "gmail") return Provider::google;
  if (p == "microsoft" || p == "outlook" || p == "graph") return Provider::microsoft;
  return std::nullopt;
}

const char* provider_name(Provider provider) { return provider == Provider::google ? "google" : "microsoft"; }

// scopes is what the sign-in asks for; mail_scopes is the subset scope_covers_mail insists on. For
// Microsoft revocation stays unset, which oauth_revoke takes to mean the provider offers none. The
// tenant is used for Microsoft alone.
ProviderEndpoints provider_endpoints(Provider provider, const std::string& tenant) {
  ProviderEndpoints e;
  if (provider == Provider::google) {
    const std::string mail = "https://mail.google.com/";
    e.authorization = base_or("https://accounts.google.com") + "/o/oauth2/v2/auth";
    e.token = base_or("https://oauth2.googleapis.com") + "/token";
    e.revocation = base_or("https://oauth2.googleapis.com") + "/revoke";
    e.scopes = {"openid", "email", mail};
    e.mail_scopes = {mail};
  } else {
    std::string t = trim_ascii(tenant);
    // "common" is Microsoft's endpoint for accounts of any organization as well as personal ones.
    if (t.empty()) t = "common";
    const std::string imap = "https://outlook.office.com/IMAP.AccessAsUser.All";
    const std::string smtp = "https://outlook.office.com/SMTP.Send";
    const std::string host = base_or("https://login.microsoftonline.com");
    e.authorization = host + "/" + t + "/oauth2/v2.0/authorize";
    e.token = host + "/" + t + "/oauth2/v2.0/token";
    // offline_access makes Microsoft include a refresh token; for Google the sign-in URL asks for
    // it with access_type instead.
    e.scopes = {"openid", "email", "offline_access", imap, smtp};
    e.mail_scopes = {imap, smtp};
  }
  return e;
}

#ifdef PELMORA_TESTING
void set_provider_base_for_tests(const std::string& base) {
  std::lock_guard lock(g_base_mutex);
  g_base_override = base;
}
#endif

// ----- records -----

TokenAnswer read_token_answer(const std::string& body) {
  // Every field is optional because successes and refusals arrive in the same shape;
  // parse_token_answer decides which one it is. Unknown fields are ignored, but a known one of the
  // wrong type throws.
  Json o = parse_object_strictly(body);
  TokenAnswer a;
  a.access_token = optional_text(o, "access_token");
  a.refresh_token = optional_text(o, "refresh_token");
  a.expires_in = optional_u64(o, "expires_in", true);
  a.scope = optional_text(o, "scope");
  a.id_token = optional_text(o, "id_token");
  a.error = optional_text(o, "error");
  a.error_description = optional_text(o, "error_description");
  return a;
}

Tokens parse_stored_tokens(const std::string& text) {
  Json o = parse_object_strictly(text);
  Tokens t;
  t.provider = required_text(o, "provider");
  t.tenant = defaulted_text(o, "tenant");
  t.client_id = required_text(o, "clientId");
  t.client_secret = optional_text(o, "clientSecret");
  t.refresh_token = optional_text(o, "refreshToken");
  t.access_token = optional_text(o, "accessToken");
  // A record without an expiry gets 0, a moment long past, so its access token counts as expired.
  t.expires_at = optional_u64(o, "expiresAt", false).value_or(0);
  t.scope = defaulted_text(o, "scope");
  return t;
}

// The key names must match those in parse_stored_tokens, or existing entries become unreadable.
// Unset optional values are left out, not written as null. dump throws on text that is not valid
// UTF-8.
std::string serialize_tokens(const Tokens& t) {
  // ordered_json keeps the keys in the order written.
  nlohmann::ordered_json o;
  o["provider"] = t.provider;
  o["tenant"] = t.tenant;
  o["clientId"] = t.client_id;
  if (t.client_secret) o["clientSecret"] = *t.client_secret;
  if (t.refresh_token) o["refreshToken"] = *t.refresh_token;
  if (t.access_token) o["accessToken"] = *t.access_token;
  o["expiresAt"] = t.expires_at;
  o["scope"] = t.scope;
  return o.dump();
}

// For callers that cannot go on without a provider: it throws where parse_provider returns none.
Provider token_provider(const Tokens& tokens) {
  auto p = parse_provider(tokens.provider);
  if (!p)
    throw mail_error(MailErrorCode::oauth, "el token guardado es de un proveedor desconocido: " + tokens.provider);
  return *p;
}

// Returns the first mail scope the grant lacks; none means nothing is missing. A Microsoft grant
// with the IMAP scope but not the SMTP one returns the SMTP scope. Words are compared whole and
// case-sensitively, in any order.
std::optional<std::string> scope_covers_mail(const Tokens& tokens) {
  std::string scope = trim_ascii(tokens.scope);
  if (scope.empty()) return std::nullopt;  // grants stored without scope are accepted
  auto provider = parse_provider(tokens.provider);
  if (!provider) return std::nullopt;  // the refresh reports the provider
  std::set<std::string> words;
  std::size_t at = 0;
  while (at < scope.size()) {
    std::size_t start = scope.find_first_not_of(" \t\r\n\f\v", at);
    if (start == std::string::npos) break;
    std::size_t end = scope.find_first_of(" \t\r\n\f\v", start);
    if (end == std::string::npos) end = scope.size();
    words.insert(scope.substr(start, end - start));
    at = end;
  }
  for (const std::string& required : provider_endpoints(*provider, tokens.tenant).mail_scopes)
    if (!words.count(required)) return required;
  return std::nullopt;
}

// ----- HTTP -----

std::string form_urlencode(const std::string& text) {
  // Everything outside the kept set is escaped byte by byte: a space becomes "%20", "+" becomes
  // "%2B" and the bytes C3 B1 become "%C3%B1".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned matters: with a signed char, a byte from 0x80 up would be negative and c >> 4 would
  // index before the start of kHex.
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// Takes the second word as the number, so "HTTP/1.1 200 OK" gives 200; the first word is not
// examined. A missing word makes each later search npos, which ends in the throw.
uint16_t parse_status_line(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t\r\n\f\v");
  std::size_t gap = first == std::string::npos ? std::string::npos : line.find_first_of(" \t\r\n\f\v", first);
  std::size_t second = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t\r\n\f\v", gap);
  if (second != std::string::npos) {
    std::size_t end = line.find_first_of(" \t\r\n\f\v", second);
    auto status =
        read_decimal(std::string_view(line).substr(second, end == std::string::npos ? end : end - second), 65535);
    if (status) return static_cast<uint16_t>(*status);
  }
  throw mail_error(MailErrorCode::protocol, "respuesta rara: " + clip_detail(line, 160));
}

std::string read_chunked_body(Connection& connection, std::size_t cap) {
  std::string body;
  for (;;) {
    std::string line = read_reply_line(connection);
    // Anything after ";" is a chunk extension and is ignored: "1a;x=1" announces 26 bytes.
    std::string size_text = trim_ascii(line.substr(0, line.find(';')));
    std::size_t digits = 0;
    while (digits < size_text.size() && std::isxdigit(static_cast<unsigned char>(size_text[digits]))) ++digits;
    uint64_t size = 0;
    bool readable = digits > 0;
    for (std::size_t i = 0; readable && i < digits; ++i) {
      // A value with any of its top four bits set would lose them in the shift below, so the size
      // is refused. Leading zeros do no harm.
      if (size > (std::numeric_limits<uint64_t>::max() >> 4)) readable = false;
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(size_text[i])));
      // Each digit shifts the sum by four bits: "1a" goes from 1 to 16 + 10 = 26.
      size = (size << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (!readable) throw mail_error(MailErrorCode::protocol, "un trozo sin tamaño: " + clip_detail(line, 80));
    if (size == 0) break;
    // body never grows past cap, so this cannot go below zero. A chunk larger than room is
    // requested as room + 1, just over the limit passed beside it: with 576 bytes left, a chunk of
    // 1000 asks for 577.
    std::size_t room = cap - body.size();
    body += read_exact_bytes(connection, size > room ? room + 1 : static_cast<std::size_t>(size), room);
    read_reply_line(connection);  // the chunk's own line end
  }
  while (!read_reply_line(connection).empty()) {
    // trailer fields are dropped
  }
  return body;
}

// The security check comes before connecting, so a refused address receives nothing. Only status
// 200 returns normally; redirects are not followed.
std::string post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& pairs) {
  Url u = split_url(url);
  std::string security = security_for(u);

  std::string body;
  for (const auto& [key, value] : pairs) {
    if (!body.empty()) body += '&';
    body += form_urlencode(key) + "=" + form_urlencode(value);
  }

  Connection c = connect_server({u.host, u.port, security});
  write_line(c, "POST " + u.path + " HTTP/1.1");
  write_line(c, "Host: " + u.host);
  write_line(c, "Content-Type: application/x-www-form-urlencoded");
  write_line(c, "Accept: application/json");
  write_line(c, "Content-Length: " + std::to_string(body.size()));
  // Asking the server to close lets read_until_close find the end of an answer that gives neither
  // a length nor chunks.
  write_line(c, "Connection: close");
  write_line(c, "");
  send_all(c, body);

  uint16_t status = parse_status_line(read_reply_line(c));
  std::optional<uint64_t> length;
  bool chunked = false;
  for (;;) {
    std::string line = read_reply_line(c);
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    // Header names are compared in lower case because their case carries no meaning. A line
    // without a colon becomes a name with an empty value.
    std::string name = ascii_lower(trim_ascii(line.substr(0, colon)));
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    // A length that is not a decimal number leaves length empty, so the body is then read until
    // the connection closes.
    if (name == "content-length") length = read_decimal(trim_ascii(value), std::numeric_limits<uint64_t>::max());
    else if (name == "transfer-encoding") chunked = ascii_lower(value).find("chunked") != std::string::npos;
  }

  std::string raw;
  // Chunked framing wins over a length, as HTTP requires when both are present. All three ways of
  // reading are given the same 1 MiB cap.
  if (chunked) raw = read_chunked_body(c, kMaxTokenAnswerBytes);
  else if (length)
    raw =
        read_exact_bytes(c, *length > kMaxTokenAnswerBytes ? kMaxTokenAnswerBytes + 1 : *length, kMaxTokenAnswerBytes);
  else raw = read_until_close(c, kMaxTokenAnswerBytes);
  // The JSON parser rejects invalid UTF-8, and this text can also end up in an error message.
  std::string text = utf8::repair(raw);
  drop_connection(std::move(c));

  // Checked only after reading the body, because the provider's explanation is in it and becomes
  // the error's detail.
  if (status != 200) throw mail_error(MailErrorCode::oauth, clip_detail(text, 240));
  return text;
}

// ----- grants -----

Tokens parse_token_answer(const std::string& body, Provider provider, const std::string& tenant,
                          const std::string& client_id, const std::optional<std::string>& client_secret, uint64_t now,
                          const std::optional<std::string>& previous_refresh_token) {
  TokenAnswer answer;
  try {
    answer = read_token_answer(body);
  } catch (const std::exception&) {
    // A body that is not a readable answer, such as an HTML page, becomes a protocol error that
    // quotes its first part.
    throw mail_error(MailErrorCode::protocol, "el servidor de tokens no contestó un token: " + clip_detail(body, 200));
  }
  // Looked at before the access token, so a refusal sent with status 200 keeps its own message. An
  // empty error counts as none.
  if (answer.error && !answer.error->empty()) {
    std::string text = *answer.error + ": " + answer.error_description.value_or("");
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, ": ") == 0) text.resize(text.size() - 2);
    throw mail_error(MailErrorCode::oauth, clip_detail(text, 240));
  }
  if (!answer.access_token || answer.access_token->empty())
    throw mail_error(MailErrorCode::protocol, "la respuesta no traía token de acceso");

  Tokens t;
  t.provider = provider_name(provider);
  t.tenant = trim_ascii(tenant);
  t.client_id = client_id;
  if (client_secret && !trim_ascii(*client_secret).empty()) t.client_secret = client_secret;
  // Providers often omit the refresh token when renewing. Without the fallback to the previous
  // one, the next refresh would have nothing to send and the user would have to sign in again.
  if (answer.refresh_token && !answer.refresh_token->empty()) t.refresh_token = answer.refresh_token;
  else t.refresh_token = previous_refresh_token;
  t.access_token = answer.access_token;
  // The lifetime is relative, so it is stored as a moment in time: now 1000 with no expires_in
  // gives 4600, one hour later.
  t.expires_at = saturating_add(now, answer.expires_in.value_or(3600));
  t.scope = answer.scope.value_or("");
  return t;
}

// Returns a new record and leaves the old one as it was; the caller must store the result, as the
// provider may have replaced the refresh token.
Tokens refresh_access_token(const Tokens& tokens, const ProviderEndpoints& endpoints, uint64_t now) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"grant_type", "refresh_token"},
      {"refresh_token", tokens.refresh_token.value_or("")},
      {"client_id", tokens.client_id},
  };
  if (tokens.client_secret && !trim_ascii(*tokens.client_secret).empty())
    pairs.emplace_back("client_secret", *tokens.client_secret);
  std::string body = post_form(endpoints.token, pairs);
  return parse_token_answer(body, token_provider(tokens), tokens.tenant, tokens.client_id, tokens.client_secret, now,
                            tokens.refresh_token);
}

// A system clock set before 1970 gives a negative count; it is read as 0, because the conversion
// to unsigned would make it a date far in the future.
uint64_t unix_now() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return seconds.count() < 0 ? 0 : static_cast<uint64_t>(seconds.count());
}

}  // namespace pelmora::mail
