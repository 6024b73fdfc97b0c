#pragma once
// WebKit's own context menu: Pelmora's pages draw their menus themselves, so WebKit's
// (Back, Forward, Reload, Inspect...) never shows on an empty area. Text fields keep
// their editing items, and selected text can still be copied.
#include <webkit2/webkit2.h>

namespace pelmora::shell {

enum class MenuTarget { Editable, Selection, Other };

MenuTarget menu_target(WebKitHitTestResult* hit);

// Whether an item of WebKit's menu stays for a right-click on `target`.
bool keeps_menu_action(MenuTarget target, WebKitContextMenuAction action);

// The view's "context-menu" handler: trims the menu, or stops it when nothing is left.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                         gpointer data);

}  // namespace pelmora::shell
