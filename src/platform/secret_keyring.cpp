/*
 * Stores, reads and deletes secrets through libsecret's blocking calls. Each operation takes one
 * process-wide mutex, connects to the service, then makes its call with the shared schema and the
 * service and user attributes. A failure to connect throws KeyringError with true as its first
 * argument, and later failures pass false. GLib errors become exception text in take_message,
 * which also frees them.
 */
#include "platform/secret_keyring.h"

#include <libsecret/secret.h>

#include <mutex>

namespace pelmora {

namespace {

// Matched by attributes only, so items written by other tools under the same
// service and user (secret-tool) are the same entries.
const SecretSchema* schema() {
  // The entry with a null name ends the attribute list. The schema is static because callers are
  // given a pointer to it.
  static const SecretSchema s = {"app.pelmora.desktop.Credential",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

std::mutex& keyring_mutex() {
  static std::mutex m;
  return m;
}

// Takes ownership of the error: the text is copied before the error is freed, and the caller's
// pointer must not be used afterwards. A null error gives the generic text.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "error desconocido del llavero";
  g_clear_error(&error);
  return text;
}

// Reaching the service is the "open" step; its failure is told apart.
void open_service() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) throw KeyringError(true, take_message(error));
  g_object_unref(service);  // libsecret keeps the shared instance
}

}  // namespace

std::optional<std::string> SecretKeyring::get(const std::string& service, const std::string& user) {
  std::lock_guard lock(keyring_mutex());
  open_service();
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", service.c_str(), "user",
                                                          user.c_str(), nullptr);
  // A null value alone does not tell failure from absence, so the error is checked first; null
  // without an error means no such entry.
  if (error) throw KeyringError(false, take_message(error));
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Building the string from the length keeps any zero bytes inside the secret.
  std::string secret(bytes, length);
  secret_value_unref(value);
  return secret;
}

void SecretKeyring::set(const std::string& service, const std::string& user, const std::string& secret) {
  if (secret.empty()) throw KeyringError(false, "el secreto está vacío");
  // Exactly 1,048,576 bytes is still accepted; one more is refused. Both size checks run before
  // the lock, so bad input never waits for the keyring.
  if (secret.size() > kMaxSecretBytes) throw KeyringError(false, "el secreto pasa de 1 MiB");
  std::lock_guard lock(keyring_mutex());
  open_service();
  GError* error = nullptr;
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  std::string label = service + ": " + user;
  // An item with the same service and user is updated, not duplicated. The label is only for
  // display, and the closing nullptr ends the attribute list.
  gboolean stored =
      secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error,
                                        "service", service.c_str(), "user", user.c_str(), nullptr);
  // Released before the check below, so the throw cannot leak it.
  secret_value_unref(value);
  if (!stored || error) throw KeyringError(false, take_message(error));
}

bool SecretKeyring::remove(const std::string& service, const std::string& user) {
  std::lock_guard lock(keyring_mutex());
  open_service();
  GError* error = nullptr;
  gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "user", user.c_str(), nullptr);
  if (error) throw KeyringError(false, take_message(error));
  // False without an error means nothing matched, so removing an absent entry does not throw.
  return removed;
}

}  // namespace pelmora
