/*
 * Connects a mailbox by OAuth through the user's browser and later revokes the stored grant.
 * oauth_sign_in checks its arguments, then authorize_in_browser opens a loopback port, sends the
 * browser to the provider and waits for the redirect that carries a code. That code is exchanged
 * for tokens through post_form and parse_token_answer, and the grant is stored under the reference
 * that oauth_revoke takes later. Inner steps throw MailError, which oauth_sign_in turns into a
 * refused result. The verifier, the state and the redirect address are made before the browser
 * opens and must stay unchanged until the exchange.
 */
#include "auth/oauth.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "auth/credentials.h"
#include "support/base64.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {
namespace {

constexpr std::chrono::seconds kBrowserWait{300};
// Pause between two looks at the non-blocking listener: a redirect is noticed within about 50 ms
// and the wait does not spin the processor.
constexpr std::chrono::milliseconds kPollInterval{50};
constexpr std::size_t kMaxRequestBytes = 8192;

// Milliseconds that replace kBrowserWait when above zero; zero or less leaves the 300 s in force.
// It is atomic so it can be set while a sign-in runs on another thread.
std::atomic<int64_t> g_wait_override_ms{0};

std::chrono::milliseconds browser_wait() {
  int64_t ms = g_wait_override_ms.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(kBrowserWait);
}

// Being noreturn, it lets callers go on after a failed check without a return of their own. The
// throw also unwinds the Socket objects, which closes their descriptors.
[[noreturn]] void fail(MailErrorCode code, std::string detail) { throw mail_error(code, std::move(detail)); }

// Rewrites standard base64 into the alphabet that needs no escaping in a URL and drops the
// padding. The bytes FB FF encode to "+/8=" and come out as "-_8".
std::string base64url(std::string_view bytes) {
  std::string text = base64::encode(bytes);
  for (char& c : text) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Base64url without padding, or failing that standard base64 with padding.
std::optional<std::string> decode_token_part(std::string part) {
  // Works on a copy, because the second attempt below needs the part as it came. Token parts
  // normally lack padding, so "=" is added up to a multiple of four: six characters get two.
  std::string standard = part;
  for (char& c : standard) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (standard.size() % 4) standard.push_back('=');
  try {
    // A part that already holds "=" skips this attempt and goes straight to the plain decoding
    // below. A decoding error here is swallowed for the same reason: the second attempt still has
    // to run.
    if (part.find('=') == std::string::npos) return base64::decode(standard);
  } catch (const std::exception&) {
  }
  try {
    return base64::decode(part);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Closes its descriptor on every way out.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() { close(); }
  // A copy would close the same descriptor number twice, and by the second close that number may
  // belong to another open file.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so an explicit close() followed by the destructor closes it
    // once.
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string system_text(int error_number) { return std::strerror(error_number); }

// Sends the page with status 200 for success and failure alike; the difference is in the page's
// text. Content-Length counts bytes, which is what page.size() gives for UTF-8 text with accents.
void http_ok_response(int fd, const std::string& page) {
  std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page;
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // send may take just part of the data, hence the loop. MSG_NOSIGNAL makes a closed connection
    // return an error here; without it SIGPIPE would by default end the whole process.
    ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the browser went away; nothing to tell it any more
    sent += static_cast<std::size_t>(n);
  }
}

// Collects a request up to its blank line, kMaxRequestBytes, or the first recv that yields
// nothing, whichever comes first. Whatever arrived until then is returned, so the result can be
// partial or empty.
std::string read_request(int fd) {
  // A browser may open a connection and send nothing. The caller looks at its deadline between
  // connections, so a recv without a limit could hold the wait there.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string bytes;
  while (bytes.size() < kMaxRequestBytes && !bytes.ends_with("\r\n\r\n") && !bytes.ends_with("\n\n")) {
    char c;
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n <= 0) break;
    bytes.push_back(c);
  }
  return bytes;
}

// The query of a "GET target HTTP/1.1" request line; none for anything else.
std::optional<std::string> request_query(const std::string& request) {
  // Repaired first, so the pieces cut from here on are valid UTF-8 whatever the peer sent.
  std::string text = utf8::repair(request);
  std::string first = text.substr(0, text.find('\n'));
  if (first.ends_with("\r")) first.pop_back();
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < first.size()) {
    std::size_t start = first.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    std::size_t end = first.find_first_of(" \t", start);
    if (end == std::string::npos) end = first.size();
    words.push_back(first.substr(start, end - start));
    at = end;
  }
  // "GET /?code=a HTTP/1.1" gives "code=a", while "GET /favicon.ico HTTP/1.1" gives an empty
  // query. The caller treats the two negatives differently: none is dropped without an answer, an
  // empty query gets the failure page.
  if (words.size() < 2 || words[0] != "GET") return std::nullopt;
  auto mark = words[1].find('?');
  return mark == std::string::npos ? std::string() : words[1].substr(mark + 1);
}

std::optional<std::string> value_of(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return std::nullopt;
}

// What the exchange produced. The address comes from the identity token; when it is none,
// oauth_sign_in reports the typed address instead.
struct Grant {
  Tokens tokens;
  std::optional<std::string> address;
};

// Arguments of one sign-in after oauth_sign_in has checked them; authorize_in_browser relies on
// that and does not check them again.
struct SignIn {
  std::string address;  // trimmed as typed
  std::string client_id;
  std::optional<std::string> client_secret;
  Provider provider;
  std::string tenant;
  std::string language;
  std::string reference;
};

Grant authorize_in_browser(const SignInServices& app, const SignIn& s, const ProviderEndpoints& endpoints) {
  // The listener must exist before the browser opens, since its port is part of the redirect
  // address and a quick redirect has to find it waiting.
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd() < 0)
    fail(MailErrorCode::oauth, "no se pudo abrir el puerto de vuelta en esta computadora: " + system_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Binding to loopback keeps the port out of reach of other machines. Port 0 lets the system pick
  // a free one, which getsockname reads back below.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd(), 128) != 0)
    fail(MailErrorCode::oauth, "no se pudo abrir el puerto de vuelta en esta computadora: " + system_text(errno));
  socklen_t length = sizeof address;
  if (::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fail(MailErrorCode::oauth, "el puerto de vuelta no tiene dirección: " + system_text(errno));
  const uint16_t port = ntohs(address.sin_port);

  const bool google = s.provider == Provider::google;
  // This exact text goes into both the authorization URL and the token form; the provider compares
  // the two and refuses the code if they differ.
  const std::string redirect = (google ? "http://127.0.0.1:" : "http://localhost:") + std::to_string(port);
  // The verifier stays here until the exchange, and the browser sees just its hash. 32 bytes give
  // 43 characters. The state, 32 characters from 24 bytes, ties the redirect to this sign-in.
  const std::string verifier = random_token(32);
  const std::string state = random_token(24);

  std::string scope;
  for (const auto& one : endpoints.scopes) {
    if (!scope.empty()) scope += ' ';
    scope += one;
  }
  std::vector<std::pair<std::string, std::string>> query = {{"response_type", "code"},
                                                            {"client_id", s.client_id},
                                                            {"redirect_uri", redirect},
                                                            {"scope", scope},
                                                            {"state", state},
                                                            {"code_challenge", pkce_challenge(verifier)},
                                                            {"code_challenge_method", "S256"}};
  if (google) {
    // Google hands out a refresh token for offline access, and asking for consent again makes it
    // do so even when the account granted access before.
    query.emplace_back("access_type", "offline");
    query.emplace_back("prompt", "consent");
  } else {
    query.emplace_back("prompt", "select_account");
    // Asks for the code in the query of the redirect, the one place request_query looks.
    query.emplace_back("response_mode", "query");
  }
  query.emplace_back("login_hint", s.address);
  std::string url = endpoints.authorization + "?";
  for (std::size_t i = 0; i < query.size(); ++i) {
    if (i) url += '&';
    url += form_urlencode(query[i].first);
    url += '=';
    url += form_urlencode(query[i].second);
  }

  try {
    app.open_url(url);
  } catch (const std::exception& e) {
    fail(MailErrorCode::oauth, std::string("no se pudo abrir el navegador: ") + e.what());
  }
  // With a blocking listener accept4 would sleep until someone connects, and the deadline in the
  // loop below would not be looked at.
  int flags = ::fcntl(listener.fd(), F_GETFL, 0);
  if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0)
    fail(MailErrorCode::oauth, "el puerto de vuelta no se pudo escuchar: " + system_text(errno));

  // The wait starts once open_url has returned, so a slow browser launch does not use it up. The
  // steady clock keeps a change of the system time from shortening or stretching it.
  const auto deadline = std::chrono::steady_clock::now() + browser_wait();
  std::string code;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline)
      fail(MailErrorCode::oauth, "nadie volvió del navegador: la autorización no se completó");
    // The accepted socket does not inherit O_NONBLOCK on Linux, so read_request can block on it up
    // to its own timeout. It closes at the end of each pass, on continue and on a throw too.
    Socket peer(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (peer.fd() < 0) {
      // These mean that nobody has connected yet, a signal interrupted the call, or a client left
      // before it was accepted. The listener still works, so the wait goes on; other errors end
      // the sign-in.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        std::this_thread::sleep_for(kPollInterval);
        continue;
      }
      fail(MailErrorCode::oauth, "el puerto de vuelta falló: " + system_text(errno));
    }
    std::string request = read_request(peer.fd());
    if (request.empty()) continue;
    auto target_query = request_query(request);
    if (!target_query) continue;
    auto pairs = parse_redirect_request(*target_query);
    auto error = value_of(pairs, "error");
    auto got_code = value_of(pairs, "code");
    auto got_state = value_of(pairs, "state");
    // A missing state counts as a mismatch, the same as a wrong one.
    const bool state_matches = got_state && *got_state == state;
    if (error) {
      http_ok_response(peer.fd(), browser_answer_page(s.language, false));
      // Only the provider, holding our state, may end the sign-in with a refusal;
      // any other page on this machine gets the failure page and the wait goes on.
      if (!state_matches) continue;
      std::string detail = *error + ": " + value_of(pairs, "error_description").value_or("");
      while (detail.ends_with(": ")) detail.resize(detail.size() - 2);
      fail(MailErrorCode::oauth, clip_detail(detail, 240));
    }
    // Covers side requests such as the one for a page icon, which carry neither a code nor an
    // error and must not end the wait.
    if (!got_code) {
      http_ok_response(peer.fd(), browser_answer_page(s.language, false));
      continue;
    }
    // A code is exchanged only if it came with this sign-in's state. The page goes out before the
    // throw, because unwinding closes the connection.
    if (!state_matches) {
      http_ok_response(peer.fd(), browser_answer_page(s.language, false));
      fail(MailErrorCode::oauth, "la respuesta del navegador no traía el estado que se pidió");
    }
    http_ok_response(peer.fd(), browser_answer_page(s.language, true));
    code = *got_code;
    break;
  }
  listener.close();

  // Read after the browser wait, which can last minutes, and before the request. The expiry is
  // therefore counted from slightly too early, not too late.
  const uint64_t now = app.now();
  std::vector<std::pair<std::string, std::string>> form = {{"grant_type", "authorization_code"},
                                                           {"code", code},
                                                           {"client_id", s.client_id},
                                                           {"code_verifier", verifier},
                                                           {"redirect_uri", redirect}};
  if (s.client_secret) form.emplace_back("client_secret", *s.client_secret);
  std::string body = post_form(endpoints.token, form);
  // A first grant has no earlier refresh token to fall back on, hence the last nullopt. The body
  // is read a second time below because Tokens does not keep the identity token.
  Grant grant{parse_token_answer(body, s.provider, s.tenant, s.client_id, s.client_secret, now, std::nullopt),
              std::nullopt};
  try {
    if (auto id_token = read_token_answer(body).id_token) grant.address = address_from_id_token(*id_token);
  } catch (const std::exception&) {
    // No address from the token: the typed one stands.
  }
  // Checked before storing, so a grant that names its scopes but lacks a mail one never reaches
  // the keyring. Providers with a consent screen of tick boxes let the user leave one out.
  if (auto missing = scope_covers_mail(grant.tokens))
    fail(MailErrorCode::scope, "el proveedor dio el permiso sin el acceso al correo (" + *missing +
                                   "): volvé a conectar y dejá tildado el permiso del buzón");
  try {
    credential_set(app.keyring, s.reference, serialize_tokens(grant.tokens));
  } catch (const std::exception& e) {
    // Turned into a MailError so that a store failure here comes back from oauth_sign_in as a
    // "config" refusal carrying the store's own text.
    fail(MailErrorCode::config, e.what());
  }
  return grant;
}

OAuthResult refused(std::string_view code, std::string detail) {
  return OAuthResult{false, std::string(code), std::move(detail), {}, {}};
}

}  // namespace

// Absent values are written as null, so all five keys are present in every answer.
Json to_json(const OAuthResult& r) {
  Json j = Json::object();
  j["ok"] = r.ok;
  j["code"] = r.code;
  j["detail"] = r.detail ? Json(*r.detail) : Json(nullptr);
  j["email"] = r.email ? Json(*r.email) : Json(nullptr);
  j["reference"] = r.reference ? Json(*r.reference) : Json(nullptr);
  return j;
}

// Throws a MailError if the system source fails, so no caller goes on with a predictable token.
// The text is longer than n: 24 bytes make 32 characters.
std::string random_token(std::size_t n) {
  std::string bytes(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
    fail(MailErrorCode::oauth, "el sistema no dio números al azar");
  return base64url(bytes);
}

// Hashes the verifier's text as sent, not the random bytes behind it, because the provider repeats
// the same computation on the text it receives. The 32-byte digest gives 43 characters.
std::string pkce_challenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The tenant becomes a segment of the endpoint path, so a "/" or "?" in it would change which
// address is called. Empty text passes; provider_endpoints replaces it with "common".
bool check_tenant(const std::string& tenant) {
  for (char c : tenant) {
    bool fine = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!fine) return false;
  }
  return true;
}

// Uses the provider's canonical name and the lower-cased address, so "gmail" with "A@B" and
// "google" with "a@b" both lead to "oauth:google:a@b" and share one entry.
std::string oauth_reference(Provider provider, const std::string& address) {
  return std::string("oauth:") + provider_name(provider) + ":" + ascii_lower(trim_text(address));
}

std::vector<std::pair<std::string, std::string>> parse_redirect_request(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  // The last piece sets at to size + 1, which ends the loop; an empty query makes one pass, finds
  // an empty piece and returns no pairs.
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(at, end - at);
    at = end + 1;
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    // Decoding comes after the split, so an escaped "&" or "=" stays inside its value. Just the
    // first "=" separates: "a=b=c" gives the key "a" and the value "b=c".
    std::string key = percent_decode(piece.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : percent_decode(piece.substr(eq + 1));
    // The first of two equal keys wins: "code=a&code=b" keeps "a".
    if (!value_of(out, key)) out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

std::string percent_decode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escape counts only with two hex digits after it; "%4" at the end or "%zz" is kept as
    // written. "a%2Bb+c" becomes "a+b c".
    if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else if (c == '+') {
      bytes.push_back(' ');
    } else {
      bytes.push_back(c);
    }
  }
  // Repair has to wait for the whole text, since one character can span several escapes: "%C3%B1"
  // is a single letter.
  return utf8::repair(bytes);
}

std::string browser_answer_page(const std::string& language, bool success) {
  // Tags such as "en-US" or " EN" select English; everything else, empty text included, gets
  // Spanish.
  const bool english = ascii_lower(trim_text(language)).starts_with("en");
  const char* title = english ? (success ? "Done: you can go back to Pelmora" : "It could not be completed")
                              : (success ? "Listo: podés volver a Pelmora" : "No se pudo completar");
  const char* body =
      english
          ? (success ? "The account is connected. Close this tab and go back to Pelmora."
                     : "Go back to Pelmora and try again. If it keeps failing, the Accounts screen says what happened.")
          : (success ? "La cuenta quedó conectada. Cerrá esta pestaña y volvé a Pelmora."
                     : "Volvé a Pelmora y probá de nuevo. Si el problema sigue, la pantalla de Cuentas dice qué pasó.");
  // Styles are inline because the listener serves no other resources. The inserted texts are the
  // fixed ones above, so nothing from the request or the language argument reaches the markup.
  return std::string("<!doctype html>\n<html lang=\"") + (english ? "en" : "es") +
         "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>\n"
         "html,body{margin:0;height:100%}\n"
         "body{min-height:100vh;display:grid;place-items:center;background:#f6f1e7;color:#2a2620;"
         "font:16px/1.5 system-ui,-apple-system,\"Segoe UI\",sans-serif}\n"
         "main{max-width:38rem;padding:2.5rem;text-align:center}\n"
         "h1{font-size:1.25rem;margin:0 0 0.5rem}\n"
         "p{margin:0;color:#6b6357}\n"
         "</style>\n</head>\n<body>\n<main>\n<h1>" +
         title + "</h1>\n<p>" + body + "</p>\n</main>\n</body>\n</html>\n";
}

std::optional<std::string> address_from_id_token(const std::string& id_token) {
  std::size_t first = id_token.find('.');
  if (first == std::string::npos) return std::nullopt;
  std::size_t second = id_token.find('.', first + 1);
  // The claims are the middle of three parts separated by dots. Without a second dot, everything
  // after the first one is taken.
  std::string part = id_token.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  auto bytes = decode_token_part(part);
  if (!bytes) return std::nullopt;
  // With exceptions turned off, unreadable JSON yields a discarded value, which the is_object test
  // below rejects.
  Json claims = Json::parse(*bytes, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  // A claim that is not text or has no "@" is passed over and the next name tried, because a
  // sign-in name need not be an address.
  for (const char* name : {"email", "preferred_username", "upn"}) {
    auto it = claims.find(name);
    if (it != claims.end() && it->is_string() && it->get<std::string>().find('@') != std::string::npos)
      return it->get<std::string>();
  }
  return std::nullopt;
}

// Checks run from cheapest to costliest, and the browser opens only after all of them pass. Line
// breaks are refused in the address and the client id.
OAuthResult oauth_sign_in(const SignInServices& app, const std::string& email, const std::string& provider,
                          const std::string& client_id, const std::optional<std::string>& tenant,
                          const std::optional<std::string>& client_secret, const std::optional<std::string>& language) {
  SignIn s;
  s.address = trim_text(email);
  if (s.address.empty() || s.address.find('@') == std::string::npos || has_line_break(s.address))
    return refused("config", "escribí la dirección del buzón antes de conectarlo");
  s.client_id = trim_text(client_id);
  if (s.client_id.empty() || has_line_break(s.client_id))
    return refused("config", "falta el identificador del cliente OAuth");
  auto parsed = parse_provider(provider);
  if (!parsed) return refused("config", "ese proveedor no se conecta por OAuth desde acá");
  s.provider = *parsed;
  s.tenant = trim_text(tenant.value_or(""));
  if (!check_tenant(s.tenant)) return refused("config", "el inquilino tiene caracteres que no van");
  s.language = language.value_or("es");
  s.reference = oauth_reference(s.provider, s.address);
  // Trimming serves only to detect a blank secret, which counts as none; a real one is kept
  // exactly as given.
  if (client_secret && !trim_text(*client_secret).empty()) s.client_secret = *client_secret;
  try {
    Grant grant = authorize_in_browser(app, s, provider_endpoints(s.provider, s.tenant));
    return OAuthResult{true, "ok", std::nullopt, grant.address.value_or(s.address), s.reference};
  } catch (const MailError& e) {
    return refused(mail_error_word(e.code), e.detail);
  }
}

// Revocation comes first because it needs the stored token, and deletion follows whatever the
// provider answered. A failed revocation still gives ok, with the reason in the detail. An
// exception from credential_get leaves the entry in place.
OAuthResult oauth_revoke(Keyring& keyring, const std::string& reference) {
  if (!is_oauth_reference(reference)) return refused("config", "esta credencial no es de OAuth");
  // The store's own failures (CredentialError) fail the command with their text.
  std::optional<std::string> stored = credential_get(keyring, reference);
  std::string note;
  bool revoked = false;
  if (stored) {
    std::optional<Tokens> tokens;
    // An unreadable record cannot be revoked but can still be deleted, so the parsing error is
    // dropped and the flow goes on to the deletion.
    try {
      tokens = parse_stored_tokens(*stored);
    } catch (const std::exception&) {
    }
    std::optional<Provider> provider = tokens ? parse_provider(tokens->provider) : std::nullopt;
    if (tokens && provider) {
      ProviderEndpoints endpoints = provider_endpoints(*provider, tokens->tenant);
      // The refresh token is preferred since it is the one that can obtain new access tokens; the
      // access token serves when there is no other.
      std::optional<std::string> token = tokens->refresh_token ? tokens->refresh_token : tokens->access_token;
      if (!endpoints.revocation || !token) {
        note = std::string(provider_name(*provider)) +
               " no revoca por aplicación: el permiso sigue concedido en tu cuenta";
      } else {
        try {
          post_form(*endpoints.revocation, {{"token", *token}});
          revoked = true;
        } catch (const MailError& e) {
          note = e.detail;
        }
      }
    }
  }
  credential_delete(keyring, reference);
  std::string detail = !note.empty() ? note
                       : revoked     ? "el permiso se revocó en el proveedor"
                                     : "el token se borró de acá";
  return OAuthResult{true, "ok", detail, std::nullopt, reference};
}

#ifdef PELMORA_TESTING
void set_oauth_wait_for_tests(std::chrono::milliseconds wait) { g_wait_override_ms = wait.count(); }
#endif

}  // namespace pelmora::mail
