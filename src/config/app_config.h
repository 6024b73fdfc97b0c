#pragma once
// The compiled-in configuration: the application, its main window, the content
// security policy and the updater. Nothing of it changes at run time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/services.h"

namespace pelmora::config {

inline constexpr std::string_view kProductName = "Pelmora";
inline constexpr std::string_view kVersion = "1.1.22";
inline constexpr std::string_view kIdentifier = "app.pelmora.desktop";

// The only window the configuration creates: frameless (the page draws its own title
// bar), centred, shadow on.
WindowSpec main_window();

struct CspDirective {
  std::string_view name;
  std::vector<std::string> sources;
};

// The policy sent with every page, without script-src (the page files add theirs).
const std::vector<CspDirective>& csp_directives();
std::string content_security_policy();

struct UpdaterConfig {
  bool active;  // false when the build has no public key
  std::string host;
  uint16_t port;
  std::string endpoint;  // https, ends "/v1/releases/stable"
  std::string pubkey;    // Ed25519 public key, 32 bytes in base64
  std::string windows_install_mode;
};
const UpdaterConfig& updater();

}  // namespace pelmora::config
