#pragma once
#include <cstdint>
#include <string>

#include "support/json_fields.h"

namespace pelmora::mail {

// The `server` argument of every mail command.
struct ServerSettings {
  std::string host;
  uint16_t port = 0;
  std::string security;  // "tls" | "starttls" | "none"
};

// How the page addresses one mailbox: the M arguments of the mail commands.
struct MailServerArgs {
  ServerSettings server;
  std::string username;
  std::string reference;
};

ServerSettings read_server_settings(const Json& value);  // throws FieldError
Json to_json(const ServerSettings& settings);

}  // namespace pelmora::mail
