/*
 * Answers whether a window may make a service call by going through two tables: groups tie window
 * labels to permission names, and permissions tie those names to exact call strings.
 * service_permitted walks the groups and stops at the first grant, so there is no deny rule and a
 * window gets the union of the groups it matches. Both tables are built on first use and do not
 * change afterwards. opener_url_permitted is a separate test that looks only at how an address
 * begins.
 */
#include "config/permissions.h"

#include <algorithm>
#include <cctype>

namespace pelmora::config {

// A name and the calls it grants are separate strings even where they look alike:
// "window:start-dragging" grants "window:start_dragging". A group that lists a name missing from
// this table gets nothing from it.
const std::vector<Permission>& permissions() {
  static const std::vector<Permission> table = {
      // The basic set every window has: its version, events, and read-only window questions.
      {"default",
       {"app:version", "event:emit", "window:exists", "window:is_maximized", "window:inner_size",
        "window:outer_position", "window:scale_factor"}},
      {"app:version", {"app:version"}},
      {"window:create", {"window:create"}},
      {"window:close", {"window:close"}},
      {"window:destroy", {"window:destroy"}},
      {"window:minimize", {"window:minimize"}},
      {"window:unminimize", {"window:unminimize"}},
      {"window:show", {"window:show"}},
      {"window:focus", {"window:focus"}},
      {"window:start-dragging", {"window:start_dragging"}},
      {"window:start-resize-dragging", {"window:start_resize_dragging"}},
      {"window:toggle-maximize", {"window:toggle_maximize"}},
      {"window:close-veto", {"window:close_veto"}},
      {"window:drag-payload", {"window:drag_payload_set", "window:drag_payload_take"}},
      {"notification",
       {"notification:is_permission_granted", "notification:request_permission", "notification:notify"}},
      {"opener", {"opener:open_url", "opener:open_path", "opener:reveal_item"}},
      {"sql", {"sql:load", "sql:execute", "sql:select", "sql:batch", "sql:version", "sql:close"}},
      {"process:exit", {"process:exit"}},
      {"process:relaunch", {"process:relaunch"}},
      {"updater:check", {"updater:check"}},
      {"updater:download", {"updater:download"}},
      {"updater:install", {"updater:install"}},
      {"updater:download-and-install", {"updater:download_and_install"}},
  };
  return table;
}

// A label may match several groups: "letter-7" matches two, and gets window:create from the one it
// shares with main and window:start-resize-dragging from its own. "main" matches the shared group
// and the last one, so it has no resize dragging.
const std::vector<PermissionGroup>& permission_groups() {
  static const std::vector<PermissionGroup> groups = {
      {{"compose-*"},
       {"default", "opener", "sql", "window:close", "window:destroy", "window:minimize", "window:unminimize",
        "window:show", "window:focus", "window:start-dragging", "window:start-resize-dragging", "window:close-veto",
        "window:drag-payload"}},
      {{"letter-*", "main"},
       {"default", "notification", "opener", "sql", "window:create", "window:close", "window:minimize",
        "window:unminimize", "window:show", "window:focus", "window:start-dragging", "window:toggle-maximize",
        "window:drag-payload"}},
      {{"event-notice"}, {"default", "window:start-dragging"}},
      {{"letter-*"},
       {"default", "opener", "sql", "window:close", "window:minimize", "window:focus", "window:start-dragging",
        "window:start-resize-dragging"}},
      {{"notify"}, {"default"}},
      {{"main"},
       {"app:version", "process:exit", "process:relaunch", "updater:check", "updater:download", "updater:install",
        "updater:download-and-install"}},
  };
  return groups;
}

bool window_matches(std::string_view pattern, std::string_view label) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    // substr stops at the end of the label, so a short label just fails to match: "letter-7" fits
    // "letter-*", "let" does not. A lone "*" would match every label.
    return label.substr(0, pattern.size()) == pattern;
  }
  return label == pattern;
}

namespace {

bool permission_covers(std::string_view permission, std::string_view call) {
  for (const auto& p : permissions()) {
    // The first entry with the name decides, so a second entry of the same name would never be
    // read.
    if (p.name == permission) return std::find(p.calls.begin(), p.calls.end(), call) != p.calls.end();
  }
  return false;
}

}  // namespace

bool service_permitted(std::string_view window_label, std::string_view call) {
  for (const auto& group : permission_groups()) {
    const bool window_in_group = std::any_of(group.windows.begin(), group.windows.end(),
                                             [&](std::string_view w) { return window_matches(w, window_label); });
    if (!window_in_group) continue;
    for (std::string_view permission : group.permissions) {
      if (permission_covers(permission, call)) return true;
    }
  }
  return false;
}

bool opener_url_permitted(std::string_view url) {
  // Schemes compare without regard to case, as URL parsers do.
  const auto starts_with = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return starts_with("mailto:") || starts_with("tel:") || starts_with("http://") || starts_with("https://");
}

}  // namespace pelmora::config
