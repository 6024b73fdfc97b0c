#pragma once
// The OAuth token client: one form posted over the connection layer, the token
// endpoint's answer, the stored grant and its refresh.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/connection.h"

namespace pelmora::mail {

enum class Provider { google, microsoft };

// "google"/"gmail" and "microsoft"/"outlook"/"graph", trimmed, any case.
std::optional<Provider> parse_provider(const std::string& text);
const char* provider_name(Provider provider);  // "google" | "microsoft"

struct ProviderEndpoints {
  std::string authorization;
  std::string token;
  std::optional<std::string> revocation;  // Google only
  std::vector<std::string> scopes;        // asked at sign-in, in order
  std::vector<std::string> mail_scopes;   // required for mail
};

// Microsoft's tenant is trimmed, "common" when blank; Google ignores it.
ProviderEndpoints provider_endpoints(Provider provider, const std::string& tenant);

// A token endpoint's JSON answer; every field optional, unknown keys ignored.
struct TokenAnswer {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<uint64_t> expires_in;
  std::optional<std::string> scope;
  std::optional<std::string> id_token;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};
// Throws std::runtime_error with the reader's text when the body is no TokenAnswer.
TokenAnswer read_token_answer(const std::string& body);

// A stored grant: the secret of an "oauth:" reference, as compact JSON.
struct Tokens {
  std::string provider;  // "google" | "microsoft"
  std::string tenant;
  std::string client_id;
  std::optional<std::string> client_secret;
  std::optional<std::string> refresh_token;
  std::optional<std::string> access_token;
  uint64_t expires_at = 0;  // seconds since 1970
  std::string scope;        // space-separated
  bool operator==(const Tokens&) const = default;
};

// Strict: duplicate keys, wrong types or a missing provider/clientId fail with
// std::runtime_error carrying the reader's text.
Tokens parse_stored_tokens(const std::string& text);
std::string serialize_tokens(const Tokens& tokens);

// parse_provider of the stored text; "oauth" failure when unknown.
Provider token_provider(const Tokens& tokens);

// nullopt when covered, else the first required mail scope missing.
std::optional<std::string> scope_covers_mail(const Tokens& tokens);

// The answer body of one posted form when the status is 200; otherwise "oauth"
// with the body clipped to 240. Plain http only to 127.0.0.1, ::1 or localhost.
std::string post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& pairs);

std::string form_urlencode(const std::string& text);
uint16_t parse_status_line(const std::string& line);
// Chunk extensions are dropped; the whole body is bounded by `cap`.
std::string read_chunked_body(Connection& connection, std::size_t cap = kMaxReadBytes);

// Checks the answer and builds the new grant (see the .cpp for the rules).
Tokens parse_token_answer(const std::string& body, Provider provider, const std::string& tenant,
                          const std::string& client_id, const std::optional<std::string>& client_secret, uint64_t now,
                          const std::optional<std::string>& previous_refresh_token);

// The refresh-token grant at the endpoints' token URL. The caller has checked
// that a refresh token is stored.
Tokens refresh_access_token(const Tokens& tokens, const ProviderEndpoints& endpoints, uint64_t now);

// Seconds since 1970 (0 before it).
uint64_t unix_now();

#ifdef PELMORA_TESTING
// Test seam: providers' endpoints on `base` (e.g. "http://127.0.0.1:4321")
// instead of their published hosts, paths unchanged. Empty restores them.
void set_provider_base_for_tests(const std::string& base);
#endif

}  // namespace pelmora::mail
