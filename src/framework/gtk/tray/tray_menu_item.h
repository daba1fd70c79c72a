#pragma once
// One item of the tray menu, backed by a DbusmenuMenuitem that the exported menu shows.
#include <libdbusmenu-glib/menuitem.h>

#include <memory>
#include <mutex>
#include <string>

#include "framework/gtk/glib_owners.h"
#include "framework/tray.h"

namespace vorlo::fw::gtk {

class TrayMenuItem final : public MenuItem, public std::enable_shared_from_this<TrayMenuItem> {
 public:
  // User-interface thread.
  explicit TrayMenuItem(const MenuItemConfig& config);

  const std::string& id() const override { return id_; }
  std::string text() const override;
  bool enabled() const override { return enabled_; }
  Result<> set_text(const std::string& text) override;

  // User-interface thread: the item the menu server exports.
  DbusmenuMenuitem* native() const { return item_.get(); }

 private:
  const std::string id_;
  const bool enabled_;
  GObjectPtr<DbusmenuMenuitem> item_;
  mutable std::mutex mutex_;  // guards text_, read from any thread
  std::string text_;
};

}  // namespace vorlo::fw::gtk
