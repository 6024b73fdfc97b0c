// Which of WebKit's own menu items stay: editing items in text fields, Copy on a
// selection, nothing on an empty area (above all not Reload, which drops the page).
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <tuple>

namespace pelmora::shell {
namespace {

TEST(ContextMenu, KeepsOnlyEditingItemsInFieldsAndCopyOnASelection) {
  using T = MenuTarget;
  const std::tuple<T, WebKitContextMenuAction, bool> cases[] = {
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_PASTE, true},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_CUT, true},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, false},
      {T::Editable, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, false},
      {T::Selection, WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {T::Selection, WEBKIT_CONTEXT_MENU_ACTION_PASTE, false},
      {T::Selection, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_STOP, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false},
      {T::Other, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, false},
  };
  for (const auto& [target, action, kept] : cases) {
    EXPECT_EQ(keeps_menu_action(target, action), kept) << static_cast<int>(target) << " " << action;
  }
}

TEST(ContextMenu, AnEmptyAreaGetsNoMenuAtAll) {
  const auto item = [](WebKitContextMenuAction action) {
    return webkit_context_menu_item_new_from_stock_action(action);
  };
  WebKitContextMenu* page = webkit_context_menu_new();
  webkit_context_menu_append(page, item(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK));
  webkit_context_menu_append(page, item(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  // No hit-test result reads as an empty area: the menu is stopped.
  EXPECT_TRUE(on_context_menu(nullptr, page, nullptr, nullptr, nullptr));
  g_object_unref(page);
}

}  // namespace
}  // namespace pelmora::shell
