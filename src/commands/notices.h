#pragma once
// The "notify" window: a card holder in a corner of the work area that never takes the focus.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/app.h"
#include "support/guarded.h"

namespace pelmora {

struct NoticeLayout {
  std::string placement;
  double scale = 1.0;
  int32_t width = 400;  // logical pixels, clamped
};

// Managed state: the last layout and the card a freshly loaded page should pick up.
struct NotifyState {
  Guarded<std::optional<NoticeLayout>> layout;
  Guarded<std::optional<Json>> payload;
};

// Delivers one event with a text payload to "main" only; never brings it forward. Failures ignored.
void emit_to_main(App& app, const std::string& event, const std::string& text);
// "notice:action" {key, action} to "main" only. Failures ignored.
void emit_notice_action(App& app, const std::string& key, const std::string& action);

Json notify_show(App& app, const Json& payload);
Json notify_fit(App& app, double height);
Json notify_pending(App& app);
Json notify_hide(App& app);
Json notify_click(App& app, const std::string& id);
Json notify_action(App& app, const std::string& id, const std::string& action);
// Native toasts exist only on Windows; here every system notice goes through the shell's service.
Json notify_system(App& app, const std::string& title, const std::string& body);

}  // namespace pelmora
