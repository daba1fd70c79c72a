/*
 * Keeps a tray menu item's label both in the exported DbusmenuMenuitem and in a mutex-guarded
 * copy. Any thread can read the text, while only the user-interface thread touches the native
 * item. set_text updates both through run_on_ui_and_wait.
 */
#include "framework/gtk/tray/tray_menu_item.h"

#include "framework/gtk/tray/status_notifier_tray.h"
#include "framework/gtk/ui_thread.h"

namespace vorlo::fw::gtk {

TrayMenuItem::TrayMenuItem(const MenuItemConfig& config)
    : id_(config.id), enabled_(config.enabled), item_(dbusmenu_menuitem_new()), text_(config.text) {
  dbusmenu_menuitem_property_set(item_.get(), DBUSMENU_MENUITEM_PROP_LABEL, config.text.c_str());
  dbusmenu_menuitem_property_set_bool(item_.get(), DBUSMENU_MENUITEM_PROP_ENABLED, config.enabled);
}

std::string TrayMenuItem::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

Result<> TrayMenuItem::set_text(const std::string& text) {
  // The closure keeps the item alive: it may still be queued when the wait gives up.
  return run_on_ui_and_wait([self = shared_from_this(), text] {
    // The native label changes before the copy does, so text() can still return the old text while
    // the menu already shows the new one.
    dbusmenu_menuitem_property_set(self->item_.get(), DBUSMENU_MENUITEM_PROP_LABEL, text.c_str());
    std::lock_guard lock(self->mutex_);
    self->text_ = text;
  });
}

Result<std::shared_ptr<MenuItem>> create_tray_menu_item(const MenuItemConfig& config) {
  // make_shared is required: set_text calls shared_from_this, which works only on an item owned by
  // a shared_ptr.
  return std::make_shared<TrayMenuItem>(config);
}

}  // namespace vorlo::fw::gtk
