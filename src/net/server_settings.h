#pragma once
#include <cstdint>
#include <string>

#include "app/args.h"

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

// Reads `server`, `username`, `reference` in that order.
MailServerArgs read_mail_server_args(const Args& args);

}  // namespace pelmora::mail
