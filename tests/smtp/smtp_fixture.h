#pragma once
// Shared pieces of the SMTP tests: an account whose password sits in the fake
// keyring, a message with To, Cc and Bcc, and the recorded data decoded.
#include <string>

#include "auth/credentials.h"
#include "fakes/fake_app.h"
#include "mime/export_message.h"
#include "net/server_settings.h"
#include "support/base64.h"

namespace pelmora::testing {

inline constexpr const char* kSender = "ana@pelmora.test";
inline constexpr const char* kPasswordRef = "account:ana@pelmora.test";

struct SmtpAccount {
  TempDir dir;
  FakeApp fake{dir.path()};
  SmtpAccount(const std::string& password = "clave secreta") {
    mail::credential_set(fake.keyring, kPasswordRef, password);
  }
  mail::MailServerArgs args(uint16_t port, const std::string& security,
                            const std::string& reference = kPasswordRef) const {
    return {{"127.0.0.1", port, security}, kSender, reference};
  }
};

inline mail::ExportMessage letter(std::string text = "Hola.\r\n") {
  mail::ExportMessage m;
  m.from = {std::string("Ana"), kSender};
  m.to = {{std::string("Beto"), "beto@pelmora.test"}};
  m.cc = {{std::nullopt, "carla@pelmora.test"}};
  m.bcc = {{std::nullopt, "oculto@pelmora.test"}};
  m.subject = "Prueba";
  m.date = "2025-12-01T10:00:00Z";
  m.message_id = "<prueba@pelmora.test>";
  m.text = std::move(text);
  return m;
}

inline std::string recorded_data(const Json& message_event) {
  return base64::decode(message_event.at("data").get<std::string>());
}

}  // namespace pelmora::testing
