#pragma once
// The tray on Linux: our own StatusNotifierItem over GDBus, its menu exported with
// libdbusmenu-glib, registered with org.kde.StatusNotifierWatcher (again whenever the watcher
// comes back). A left click arrives as Activate; the host opens the menu on the context gesture.
#include <memory>

#include "base/result.h"
#include "framework/app_handle.h"
#include "framework/tray.h"

namespace vorlo::fw::gtk {

// User-interface thread. The item's set_text may be called from any thread (it runs on the
// user-interface thread while the caller waits; see ui_thread.h).
Result<std::shared_ptr<MenuItem>> create_tray_menu_item(const MenuItemConfig& config);

class StatusNotifierTray {
 public:
  virtual ~StatusNotifierTray() = default;
  // User-interface thread: exports the item and its menu and registers with the watcher.
  static Result<std::unique_ptr<StatusNotifierTray>> build(TrayConfig config, AppHandle app);
};

}  // namespace vorlo::fw::gtk
