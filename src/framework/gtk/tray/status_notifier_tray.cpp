// Placeholder until the StatusNotifierItem lands: the tray reports itself unavailable.
#include "framework/gtk/tray/status_notifier_tray.h"

namespace vorlo::fw::gtk {

Result<std::shared_ptr<MenuItem>> create_tray_menu_item(const MenuItemSpec&) {
  return fail("tray not available");
}

Result<std::unique_ptr<StatusNotifierTray>> StatusNotifierTray::build(TraySpec, AppHandle) {
  return fail("tray not available");
}

bool status_notifier_host_present() { return false; }

}  // namespace vorlo::fw::gtk
