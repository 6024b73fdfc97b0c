/*
 * Cuts WebKit's context menu down to what suits the spot clicked: the hit test gives a target, the
 * target decides which stock actions stay, and the handler removes the others or cancels the menu.
 */
#include "shell/context_menu.h"

#include <vector>

namespace pelmora::shell {

MenuTarget menu_target(WebKitHitTestResult* hit) {
  // Tested before the selection, so selected text inside a field gets the editing items and not
  // Copy alone.
  if (hit && webkit_hit_test_result_context_is_editable(hit)) return MenuTarget::Editable;
  if (hit && webkit_hit_test_result_context_is_selection(hit)) return MenuTarget::Selection;
  return MenuTarget::Other;
}

bool keeps_menu_action(MenuTarget target, WebKitContextMenuAction action) {
  switch (target) {
    case MenuTarget::Editable:
      switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
          return true;
        default:
          return false;
      }
    case MenuTarget::Selection:
      return action == WEBKIT_CONTEXT_MENU_ACTION_COPY;
    case MenuTarget::Other:
      return false;
  }
  return false;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  const MenuTarget target = menu_target(hit);
  // Items to remove are gathered here and removed after the walk, because removing one during it
  // would change the list that `node` is stepping through.
  std::vector<WebKitContextMenuItem*> gone;
  bool kept_any = false;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    // Separators are neither removed nor counted as kept, so a menu left with separators alone is
    // cancelled.
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (keeps_menu_action(target, webkit_context_menu_item_get_stock_action(item))) {
      kept_any = true;
    } else {
      gone.push_back(item);
    }
  }
  if (!kept_any) return TRUE;  // no menu at all
  for (WebKitContextMenuItem* item : gone) webkit_context_menu_remove(menu, item);
  return FALSE;
}

}  // namespace pelmora::shell
