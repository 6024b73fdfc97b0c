#pragma once
// One window: a GTK toplevel holding a web view of our page, with its own
// content manager (the injected scripts carry the window's label).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/app.h"

namespace pelmora::shell {

class GtkShell;

struct WebWindow {
  GtkShell* shell = nullptr;
  std::string label;
  uint64_t serial = 0;  // tells a window apart from a later one with the same label
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GdkEvent* last_press = nullptr;  // the button press a drag starts from
  bool iconified = false;
  // A move-drag the page started: the window reports where it settles.
  bool page_drag = false;
  guint settle_timer = 0;
  std::function<void(int x, int y)> on_moved;  // physical pixels
  std::string home_uri;                        // the page the main frame goes back to if led away
};

// Who a kept answer belongs to: this window, not a later one with its label.
inline std::string reply_owner(const WebWindow& window) { return window.label + "#" + std::to_string(window.serial); }

// Builds the window and loads its page, the load first: the program's first load launches
// WebKit's processes, which then start while the window is drawn. The caller owns the struct.
// `automation`: the view is driven by WebKitWebDriver (test builds only).
void build_web_window(WebWindow& window, const WindowSpec& spec, double scale, bool automation = false);
// The page address of a window spec ("index.html?x" -> "pelmora://app/index.html?x").
std::string page_uri(const std::string& url);

void begin_move_drag(WebWindow& window);
// Edge names: "North", "South", "West", "East", "NorthWest", "NorthEast", "SouthWest", "SouthEast".
bool begin_resize_drag(WebWindow& window, const std::string& edge);

}  // namespace pelmora::shell
