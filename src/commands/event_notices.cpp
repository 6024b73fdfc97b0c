/*
 * Runs the single invitation window and the card it holds. event_notify_show creates the window
 * when needed, stores the payload and emits it; event_notify_pending hands the stored card out
 * again, event_notify_fit adjusts the height and event_notify_action takes the answer. Width,
 * payload and two positions, placed and remembered, are shared through app.states.event_notify.
 */
#include "commands/event_notices.h"

#include "app/command_error.h"
#include "app/managed_states.h"
#include "commands/notices.h"
#include "commands/windows.h"

namespace pelmora {

namespace {

constexpr const char* kLabel = "event-notice";

void place_invitation_window(App& app, int32_t width, int32_t height) {
  EventNotifyState& state = app.states.event_notify;
  WorkArea area = primary_work_area(app.shell);
  Rect size = notice_window_size(width, height, area.scale);
  Point at = state.remembered.get().value_or(invitation_spot(area, size.width));
  // Recorded before the window moves, so the move report caused by this placement matches it and
  // is not taken for a drag by the user.
  state.placed.set(at);
  try {
    app.shell.place_window(kLabel, Rect{at.x, at.y, size.width, size.height});
  } catch (...) {
  }
}

void hide_invitation_window(App& app) {
  // Cleared first, so event_notify_pending answers null even if there is no window or hiding it
  // fails.
  app.states.event_notify.payload.set(std::nullopt);
  if (!app.shell.window_exists(kLabel)) return;
  try {
    app.shell.hide_window(kLabel);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La invitación no se pudo esconder: ") + e.what());
  }
}

}  // namespace

void on_invitation_window_moved(EventNotifyState& state, Point p) {
  // With the window placed at (100, 50), a report of (100, 50) is its own echo; (140, 50) is
  // remembered and used by the next placement.
  if (state.placed.get() == p) return;
  state.remembered.set(p);
}

Json event_notify_show(App& app, const Json& payload) {
  int32_t width = read_card_width(payload, 320, 720, 560);
  bool built = false;
  if (!app.shell.window_exists(kLabel)) {
    WorkArea area = primary_work_area(app.shell);
    Rect size = notice_window_size(width, 420, area.scale);
    try {
      app.shell.create_window(notice_window_spec(kLabel, "index.html?surface=event-notice", size));
    } catch (const std::exception& e) {
      throw CommandError(std::string("No se pudo crear la ventana de la invitación: ") + e.what());
    }
    // The callback holds a raw pointer into app, so app must outlive the window's move reports.
    EventNotifyState* state = &app.states.event_notify;
    app.shell.on_window_moved(kLabel, [state](int x, int y) { on_invitation_window_moved(*state, Point{x, y}); });
    built = true;
  }
  app.states.event_notify.width.set(width);
  if (built) place_invitation_window(app, width, 420);
  // Stored before showing and emitting, so a page still loading, which can miss the event, finds
  // the card through event_notify_pending.
  app.states.event_notify.payload.set(payload);
  try {
    app.shell.show_window(kLabel, false);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La invitación no se pudo mostrar: ") + e.what());
  }
  try {
    app.shell.emit_event("event-notice:show", payload);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La invitación no aceptó la tarjeta: ") + e.what());
  }
  return nullptr;
}

Json event_notify_fit(App& app, double height) {
  // Only the height is passed in; the width is the one stored by the last event_notify_show.
  int32_t width = app.states.event_notify.width.get();
  int32_t h = round_saturating(height);
  if (app.shell.window_exists(kLabel)) place_invitation_window(app, width, h);
  return nullptr;
}

Json event_notify_pending(App& app) {
  auto payload = app.states.event_notify.payload.get();
  return payload ? *payload : Json(nullptr);
}

Json event_notify_hide(App& app) {
  hide_invitation_window(app);
  return nullptr;
}

Json event_notify_action(App& app, const std::string& id, const std::string& action) {
  if (action == "open") {
    show_main_window(app);
    emit_to_main(app, "notice:open", id);
  } else if (action == "snooze" || action == "dismiss") {
    emit_notice_action(app, id, action);
  } else {
    // Thrown before the payload is cleared below, so an unknown action leaves the card pending.
    throw CommandError("Acción de invitación desconocida: " + action);
  }
  // The answered card is no longer pending, but the window stays: the page hides it once its
  // last card has gone. Hidden here, the other cards and the one fading out would stay frozen in
  // a page that does not run, and show again beside the next card.
  app.states.event_notify.payload.set(std::nullopt);
  return nullptr;
}

}  // namespace pelmora
