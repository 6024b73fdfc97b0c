/*
 * Carries out OAuth sign-in and revocation by handing the app's services to the auth code and
 * answering its result as JSON.
 */
#include "commands/mail_oauth.h"

#include "auth/oauth.h"
#include "commands/mail_session.h"

namespace pelmora::mail {

Json mail_oauth_start(App& app, const std::string& email, const std::string& provider, const std::string& client_id,
                      const std::optional<std::string>& tenant, const std::optional<std::string>& client_secret,
                      const std::optional<std::string>& language) {
  // The sign-in gets a way to open a URL, a clock in seconds and the keyring. Both lambdas hold
  // app by reference, so they are valid only while it lives.
  SignInServices services{[&app](const std::string& url) { app.opener.open_url(url); },
                          [&app] { return now_seconds(app); }, app.keyring};
  return to_json(oauth_sign_in(services, email, provider, client_id, tenant, client_secret, language));
}

Json mail_oauth_revoke(App& app, const std::string& reference) { return to_json(oauth_revoke(app.keyring, reference)); }

}  // namespace pelmora::mail
