/*
 * Turns constants and build-time settings into the window description, the content security policy
 * and the updater's settings. The policy is kept as a list of directives, which
 * content_security_policy joins into one line of text. The directives and the updater's settings
 * are worked out once, on first use, and then shared by reference.
 */
#include "config/app_config.h"

#include "config/build_settings.h"

namespace pelmora::config {

WindowSpec main_window() {
  WindowSpec w;
  w.label = "main";
  w.url = "index.html";
  w.title = std::string(kProductName);
  w.width = 1440;
  w.height = 900;
  w.min_width = 1000;
  w.min_height = 660;
  w.x = std::nullopt;  // centred
  w.y = std::nullopt;
  w.frameless = true;
  w.shadow = true;
  w.transparent = false;
  w.resizable = true;
  w.visible = true;
  w.focused = true;
  w.always_on_top = false;
  w.skip_taskbar = false;
  return w;
}

const std::vector<CspDirective>& csp_directives() {
  static const std::vector<CspDirective> directives = {
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "data:", "blob:", "asset:", "https:", "http:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src",
       {"'self'", "ipc:", std::string(build::api_origin()), std::string(build::web_origin()),
        std::string(build::release_hosts()), std::string(build::holidays_origin())}},
  };
  return directives;
}

std::string content_security_policy() {
  std::string out;
  for (const auto& d : csp_directives()) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) {
      // A setting left empty in the build adds neither a source nor a double space.
      if (s.empty()) continue;
      out += ' ';
      out += s;
    }
  }
  return out;
}

const UpdaterConfig& updater() {
  static const UpdaterConfig config = [] {
    const std::string host(build::updater_host());
    const uint16_t port = build::updater_port();
    // 443 is the default port of https, so it is left out: host "h" gives "h" with port 443 and
    // "h:8443" with port 8443.
    const std::string authority = port == 443 ? host : host + ":" + std::to_string(port);
    const std::string key(build::updater_pubkey());
    return UpdaterConfig{!key.empty(), host, port, "https://" + authority + "/v1/releases/stable", key, "passive"};
  }();
  return config;
}

}  // namespace pelmora::config
