/*
 * Drives the "notify" window and passes what the user does with a card on to the main window.
 * Showing a card stores its layout and payload in the managed state, then shows the window and
 * emits the card as an event. The page can fetch the stored payload itself and ask for a new
 * height, which is applied with the stored layout. Hiding, clicking or acting on a card clears the
 * payload.
 */
#include "commands/notices.h"

#include "app/command_error.h"
#include "app/managed_states.h"
#include "commands/windows.h"
#include "desktop/notice_geometry.h"

namespace pelmora {

namespace {

constexpr const char* kLabel = "notify";

void place_notice_window(App& app, const NoticeLayout& layout, int32_t height) {
  Rect size = notice_window_size(layout.width, height, layout.scale);
  WorkArea area = primary_work_area(app.shell);
  Point at = notice_corner(area, layout.placement, size.width, size.height, layout.scale);
  try {
    app.shell.place_window(kLabel, Rect{at.x, at.y, size.width, size.height});
  } catch (...) {
    // a refused resize or move leaves the window where it was
  }
}

void hide_notice_window(App& app) {
  // Cleared before the window is touched, so notify_pending has no old card to return even when
  // the window is missing or the hide fails.
  app.states.notify.payload.set(std::nullopt);
  if (!app.shell.window_exists(kLabel)) return;
  try {
    app.shell.hide_window(kLabel);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La ventana de avisos no se pudo esconder: ") + e.what());
  }
}

void open_in_main(App& app, const std::string& id) {
  show_main_window(app);
  emit_to_main(app, "notice:open", id);
}

}  // namespace

void emit_to_main(App& app, const std::string& event, const std::string& text) {
  try {
    app.shell.emit_to("main", event, Json(text));
  } catch (...) {
  }
}

void emit_notice_action(App& app, const std::string& key, const std::string& action) {
  try {
    app.shell.emit_to("main", "notice:action", Json{{"key", key}, {"action", action}});
  } catch (...) {
  }
}

Json notify_show(App& app, const Json& payload) {
  NoticeLayout layout{read_placement(payload), 1.0, read_card_width(payload, 240, 720, 400)};
  WorkArea area = primary_work_area(app.shell);
  // Stored with the layout: a later notify_fit sizes the window with this scale, though it reads
  // the work area afresh for the corner.
  layout.scale = area.scale;

  bool built = false;
  if (!app.shell.window_exists(kLabel)) {
    Rect size = notice_window_size(layout.width, 200, layout.scale);
    try {
      app.shell.create_window(notice_window_spec(kLabel, "index.html?surface=notify", size));
    } catch (const std::exception& e) {
      throw CommandError(std::string("No se pudo crear la ventana de avisos: ") + e.what());
    }
    built = true;
  }
  // Only a new window is placed here, at a provisional height of 200. An existing one keeps its
  // size and position until notify_fit is called.
  if (built) place_notice_window(app, layout, 200);
  app.states.notify.layout.set(layout);
  // Set before the event goes out: a page still loading in a new window can miss the event and
  // picks the card up through notify_pending.
  app.states.notify.payload.set(payload);
  try {
    app.shell.show_window(kLabel, false);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La ventana de avisos no se pudo mostrar: ") + e.what());
  }
  try {
    app.shell.emit_event("notice:show", payload);
  } catch (const std::exception& e) {
    throw CommandError(std::string("La ventana de avisos no aceptó la tarjeta: ") + e.what());
  }
  return nullptr;
}

Json notify_fit(App& app, double height) {
  auto layout = app.states.notify.layout.get();
  // Without an earlier notify_show there is no layout to fit to, so the call does nothing.
  if (!layout) return nullptr;
  int32_t h = round_saturating(height);
  if (app.shell.window_exists(kLabel)) place_notice_window(app, *layout, h);
  return nullptr;
}

Json notify_pending(App& app) {
  auto payload = app.states.notify.payload.get();
  return payload ? *payload : Json(nullptr);
}

Json notify_hide(App& app) {
  hide_notice_window(app);
  return nullptr;
}

Json notify_click(App& app, const std::string& id) {
  // The main window is told first, so a failing hide, which throws, does not lose the click.
  open_in_main(app, id);
  hide_notice_window(app);
  return nullptr;
}

Json notify_action(App& app, const std::string& id, const std::string& action) {
  if (action == "open") {
    open_in_main(app, id);
  } else if (action == "snooze" || action == "dismiss") {
    // Unlike "open", these two send their event without showing the main window. An unknown action
    // throws below, before the payload is cleared.
    emit_notice_action(app, id, action);
  } else {
    throw CommandError("Acción de aviso desconocida: " + action);
  }
  // As for the event-notice window: the page hides the window once its last card has gone.
  app.states.notify.payload.set(std::nullopt);
  return nullptr;
}

Json notify_system(App&, const std::string&, const std::string&) { return false; }

}  // namespace pelmora
