#pragma once
// An OAuth mailbox on the Dovecot rig: the token checker that vouches for the
// tokens, Dovecot checking XOAUTH2 against it, and stored grants for the keyring.
#include <cstdint>
#include <optional>
#include <string>

#include "auth/credentials.h"
#include "auth/oauth_tokens.h"
#include "imap/imap_fixture.h"
#include "servers/oauth_token_check/token_check_server.h"

namespace pelmora::testing {

inline constexpr const char* kOAuthReference = "oauth:google:pelmora";

// A stored Google grant whose access token expires `expires_in` seconds after the
// real time (negative: already expired). Set FakeApp's clock with real_time_ms().
inline std::string stored_grant(const std::string& access_token, int64_t expires_in,
                                std::optional<std::string> refresh_token = std::nullopt) {
  mail::Tokens t;
  t.provider = "google";
  t.client_id = "cliente";
  t.access_token = access_token;
  t.refresh_token = std::move(refresh_token);
  t.expires_at = static_cast<uint64_t>(static_cast<int64_t>(mail::unix_now()) + expires_in);
  t.scope = "openid email https://mail.google.com/";
  return mail::serialize_tokens(t);
}

// The IMAP commands judge expiry by the App's clock: tests on real servers read the real one.
inline int64_t real_time_ms() { return static_cast<int64_t>(mail::unix_now()) * 1000; }

inline mail::MailServerArgs oauth_args(uint16_t port, const std::string& security) {
  mail::MailServerArgs m = dovecot_args(port, security);
  m.reference = kOAuthReference;
  return m;
}

// Dovecot (IMAP, and POP3 when asked) taking XOAUTH2 through the token checker.
struct OAuthDovecot {
  explicit OAuthDovecot(std::vector<std::string> protocols = {"imap"})
      : dovecot(DovecotOptions{.protocols = std::move(protocols), .oauth2_token_check_url = oauth.check_url()}) {}
  TokenCheckServer oauth;  // first: Dovecot is pointed at it
  DovecotServer dovecot;
  ScopedCertFile certs{dovecot.ca_file().string()};
};

}  // namespace pelmora::testing
