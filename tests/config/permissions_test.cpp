/*
 * Pins down what the program allows itself: the service calls open to each window label, the URL
 * schemes that may be opened, the page's content security policy, and the main window and updater
 * settings. Expected grants are built as sets from shared bundles and compared with
 * `service_permitted` over each pairing of label and call, so an excess grant fails just as a
 * missing one does. The policy is examined both as a list of directives and as the final string.
 * The tests change no shared state and can run in any order.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "config/app_config.h"
#include "config/build_settings.h"

namespace pelmora::config {
namespace {

// The calls tried against each label. A grant for a call absent from this list would go unnoticed
// by the window test, so a new service call has to be added here to be covered. Some entries, such
// as `window:hide`, `window:set_size` and `dialog:open`, are expected for no label at all and are
// here to check the refusal.
const std::vector<std::string> kCalls = {"app:version",
                                         "event:emit",
                                         "window:exists",
                                         "window:is_maximized",
                                         "window:inner_size",
                                         "window:outer_position",
                                         "window:scale_factor",
                                         "window:create",
                                         "window:close",
                                         "window:destroy",
                                         "window:minimize",
                                         "window:unminimize",
                                         "window:show",
                                         "window:focus",
                                         "window:hide",
                                         "window:start_dragging",
                                         "window:start_resize_dragging",
                                         "window:toggle_maximize",
                                         "window:set_size",
                                         "window:set_position",
                                         "window:close_veto",
                                         "window:drag_payload_set",
                                         "window:drag_payload_take",
                                         "notification:is_permission_granted",
                                         "notification:request_permission",
                                         "notification:notify",
                                         "opener:open_url",
                                         "opener:open_path",
                                         "opener:reveal_item",
                                         "sql:load",
                                         "sql:execute",
                                         "sql:select",
                                         "sql:batch",
                                         "sql:version",
                                         "sql:close",
                                         "process:exit",
                                         "process:relaunch",
                                         "updater:check",
                                         "updater:download",
                                         "updater:install",
                                         "updater:download_and_install",
                                         "dialog:open",
                                         "dialog:save"};

// The seven calls that each recognised label in the table gets. The `notify` window gets these and
// nothing more.
std::set<std::string> base() {
  return {"app:version",           "event:emit",         "window:exists", "window:is_maximized", "window:inner_size",
          "window:outer_position", "window:scale_factor"};
}
// Takes the set by value and returns the enlarged copy, so calls can be nested and a bundle reused
// without altering an earlier result. Names already present are simply absorbed.
std::set<std::string> with(std::set<std::string> s, std::initializer_list<const char*> more) {
  s.insert(more.begin(), more.end());
  return s;
}

TEST(Permissions, EachWindowGetsExactlyItsGrants) {
  // With `auto`, a braced list of literals becomes an `std::initializer_list<const char*>`, the
  // type `with` takes. Each bundle stays a named variable because its backing array lives only as
  // long as the list it initialised.
  const auto opener = {"opener:open_url", "opener:open_path", "opener:reveal_item"};
  const auto sql = {"sql:load", "sql:execute", "sql:select", "sql:batch", "sql:version", "sql:close"};
  const auto notes = {"notification:is_permission_granted", "notification:request_permission", "notification:notify"};
  auto main = with(with(with(base(), opener), sql), notes);
  main = with(main, {"window:create", "window:close", "window:minimize", "window:unminimize", "window:show",
                     "window:focus", "window:start_dragging", "window:toggle_maximize", "process:exit",
                     "process:relaunch", "updater:check", "updater:download", "updater:install",
                     "updater:download_and_install", "window:drag_payload_set", "window:drag_payload_take"});
  // Compose windows get no notification calls and may neither create windows nor toggle
  // maximizing. They are the only ones here with `window:destroy` and `window:close_veto`.
  auto compose = with(with(base(), opener), sql);
  compose = with(compose, {"window:close", "window:destroy", "window:minimize", "window:unminimize", "window:show",
                           "window:focus", "window:start_dragging", "window:start_resize_dragging", "window:close_veto",
                           "window:drag_payload_set", "window:drag_payload_take"});
  // Letter windows share the notification calls with main and resize dragging with compose, but
  // have no process or updater calls.
  auto letter = with(with(with(base(), opener), sql), notes);
  letter = with(letter, {"window:create", "window:close", "window:minimize", "window:unminimize", "window:show",
                         "window:focus", "window:start_dragging", "window:start_resize_dragging",
                         "window:toggle_maximize", "window:drag_payload_set", "window:drag_payload_take"});
  // The labels also fix how matching works. `compose-` with nothing after it still counts as a
  // compose window, so that family goes by prefix. `mainly` and `notify-2` get nothing, so those
  // names must match whole. `Compose-1` shows that case matters, and an empty label is granted
  // nothing.
  const std::map<std::string, std::set<std::string>> expected = {
      {"main", main},
      {"compose-1765000000000", compose},
      {"compose-", compose},
      {"letter-msg-42", letter},
      {"event-notice", with(base(), {"window:start_dragging"})},
      {"notify", base()},
      {"mainly", {}},
      {"notify-2", {}},
      {"Compose-1", {}},
      {"", {}},
  };
  for (const auto& [label, grants] : expected) {
    for (const auto& call : kCalls) {
      // Checks both directions at once: for `notify` and `sql:load` the count is 0, so the call
      // must be refused, while for `main` it is 1 and the call must be allowed.
      EXPECT_EQ(service_permitted(label, call), grants.count(call) > 0) << label << " " << call;
    }
  }
}

TEST(Permissions, NoGroupNamesAnUnknownPermission) {
  std::set<std::string_view> known;
  // The defined names are gathered first and each group's entries are then looked up among them,
  // so a misspelt entry fails with its own text in the message.
  for (const auto& p : permissions()) known.insert(p.name);
  for (const auto& g : permission_groups()) {
    for (auto p : g.permissions) EXPECT_TRUE(known.count(p)) << p;
  }
}

TEST(Permissions, OpenerScopeAdmitsFourSchemes) {
  const std::pair<const char*, bool> cases[] = {
      {"https://pelmora.app/help", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:ana@example.org", true},
      {"tel:+34600000000", true},
      {"ftp://example.org/f", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:example.org", false},
      {"httpsx://a", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(opener_url_permitted(url), ok) << url;
}

// The page asks the public-holiday service itself: its origin, the build's setting, is the one
// such source the policy adds, and no scheme-wide source lets the page reach any other host.
TEST(AppConfig, ConnectSourcesNameTheHolidayOriginAndNoWholeScheme) {
  const std::string origin(build::holidays_origin());
  ASSERT_FALSE(origin.empty());
  // Plain `http` is accepted only for the loopback address followed by a port; any other origin
  // has to use `https`.
  EXPECT_TRUE(origin.starts_with("https://") || origin.starts_with("http://127.0.0.1:")) << origin;
  std::vector<std::string> sources;
  for (const auto& d : csp_directives())
    if (d.name == "connect-src") sources = d.sources;
  // If the policy had no `connect-src` directive, `sources` would still be empty and the count
  // would be 0, so this line also covers a missing directive.
  EXPECT_EQ(std::count(sources.begin(), sources.end(), origin), 1) << content_security_policy();
  for (const char* wide : {"*", "http:", "https:", "http://*", "https://*", "http://127.0.0.1", "http://127.0.0.1:*"})
    EXPECT_EQ(std::count(sources.begin(), sources.end(), std::string(wide)), 0) << wide;
  const std::string csp = content_security_policy();
  const auto connect = csp.find("connect-src");
  ASSERT_NE(connect, std::string::npos);
  // Cuts out the directive up to its semicolon. If it is the last one, `find` gives `npos`, and
  // the resulting length is still larger than what remains, so `substr` stops at the end of the
  // string.
  const std::string directive = csp.substr(connect, csp.find(';', connect) - connect);
  // The leading space makes sure the origin starts a source of its own rather than being the tail
  // of another one.
  EXPECT_NE(directive.find(" " + origin), std::string::npos) << directive;
}

TEST(AppConfig, MainWindowAndPolicy) {
  const WindowSpec w = main_window();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Pelmora");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(1000, 660));
  EXPECT_FALSE(w.x.has_value());  // centred
  EXPECT_TRUE(w.frameless);
  EXPECT_TRUE(w.shadow);
  EXPECT_FALSE(w.transparent);
  EXPECT_TRUE(w.visible && w.focused && w.resizable);
  EXPECT_EQ(kIdentifier, "app.pelmora.desktop");
  EXPECT_EQ(kVersion, "1.1.22");

  const std::string csp = content_security_policy();
  EXPECT_EQ(csp.rfind("default-src 'self'; img-src 'self' data: blob: asset: https: http:; "
                      "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self' ipc: https://",
                      0),
            0u)
      << csp;
  // Without a `script-src`, browsers apply `default-src 'self'` to scripts, so inline scripts stay
  // blocked. Adding the directive would replace that fallback.
  EXPECT_EQ(csp.find("script-src"), std::string::npos);

  const UpdaterConfig& u = updater();
  // A build carries a 32-byte Ed25519 key, or none and the updater stays off.
  EXPECT_EQ(u.active, !u.pubkey.empty());
  // Padded Base64 turns 32 bytes into 44 characters: eleven groups of four, the last one padded.
  EXPECT_TRUE(u.pubkey.empty() || u.pubkey.size() == 44u) << u.pubkey;
  // Ties the two fields together: changing `host` without the endpoint, or the reverse, fails
  // here.
  EXPECT_EQ(u.endpoint.rfind("https://" + u.host, 0), 0u);
  EXPECT_TRUE(u.endpoint.ends_with("/v1/releases/stable"));
  EXPECT_EQ(u.windows_install_mode, "passive");
}

}  // namespace
}  // namespace pelmora::config
