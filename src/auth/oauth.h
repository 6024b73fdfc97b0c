#pragma once
// OAuth sign-in through the user's browser (authorization code with PKCE and a
// loopback redirect), and revocation of a stored grant.
//
// The client id and secret arrive as arguments and go only to the provider: they
// never appear in an answer, an error text or a log.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/oauth_tokens.h"
#include "support/json.h"
#include "support/keyring.h"

namespace pelmora::mail {

struct OAuthResult {
  bool ok = false;
  std::string code;
  std::optional<std::string> detail;
  std::optional<std::string> email;
  std::optional<std::string> reference;
};
Json to_json(const OAuthResult& result);

// Base64url without padding of n bytes from the system's secure random source.
std::string random_token(std::size_t n);
// Base64url without padding of SHA-256 of the verifier's bytes.
std::string pkce_challenge(const std::string& verifier);

bool check_tenant(const std::string& tenant);
std::string oauth_reference(Provider provider, const std::string& address);

std::vector<std::pair<std::string, std::string>> parse_redirect_request(const std::string& query);
std::string percent_decode(const std::string& text);
std::string browser_answer_page(const std::string& language, bool success);
// The first of "email", "preferred_username", "upn" holding "@" in the identity
// token's claims; none when anything is missing or unreadable.
std::optional<std::string> address_from_id_token(const std::string& id_token);

// What the sign-in reaches outside itself.
struct SignInServices {
  std::function<void(const std::string& url)> open_url;  // throws with the system's text
  std::function<uint64_t()> now;                         // Unix seconds
  Keyring& keyring;
};

// The whole sign-in: arguments checked, the browser round trip, the code exchanged and
// the grant stored. Every outcome is a result; only the keyring's failures throw.
OAuthResult oauth_sign_in(const SignInServices& services, const std::string& email, const std::string& provider,
                          const std::string& client_id, const std::optional<std::string>& tenant,
                          const std::optional<std::string>& client_secret, const std::optional<std::string>& language);
// Revokes the stored grant at the provider when it can, then forgets it here.
OAuthResult oauth_revoke(Keyring& keyring, const std::string& reference);

#ifdef PELMORA_TESTING
// Test seam: the 300 s wait for the browser becomes this. Zero restores it.
void set_oauth_wait_for_tests(std::chrono::milliseconds wait);
#endif

}  // namespace pelmora::mail
