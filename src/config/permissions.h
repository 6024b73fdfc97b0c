#pragma once
// Which of the shell's own service calls ("sql:select", "window:close"...) each window
// may make. The program's commands are not governed here: every window may call them.
#include <string_view>
#include <vector>

namespace pelmora::config {

// A permission names a set of calls; a group grants permissions to window patterns.
struct Permission {
  std::string_view name;
  std::vector<std::string_view> calls;
};
struct PermissionGroup {
  std::vector<std::string_view> windows;  // "main", "event-notice", "notify", or a prefix pattern "compose-*"
  std::vector<std::string_view> permissions;
};

const std::vector<Permission>& permissions();
const std::vector<PermissionGroup>& permission_groups();

bool window_matches(std::string_view pattern, std::string_view label);

// True when some group grants the call to the window; everything else is refused.
bool service_permitted(std::string_view window_label, std::string_view call);

// The opener's scope: only "mailto:*", "tel:*", "http://*" and "https://*" addresses.
bool opener_url_permitted(std::string_view url);

}  // namespace pelmora::config
