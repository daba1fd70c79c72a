/*
 * Builds the start-up window, the three-item tray menu and the tray icon, then stores the status
 * item in TrayState and starts the engine thread. Each build step returns early through TRY or the
 * icon check. The engine thread therefore starts only when every earlier step has succeeded.
 */
#include "main/setup.h"

#include <mutex>

#include "main/tray_menu.h"
#include "main/tray_state.h"
#include "main/windows.h"

namespace vorlo::shell {

std::string missing_icon_error() { return "icône de l'application"; }

Result<> setup_app(const fw::AppHandle& app, const StartEngineThread& start_engine_thread) {
  auto& backend = app.backend();

  TRY(backend.build_window(splash_window_config()));

  std::vector<std::shared_ptr<fw::MenuItem>> menu;
  for (const fw::MenuItemConfig& config : {fw::MenuItemConfig{kOpenItem, "Ouvrir Vorlo", true},
                                           fw::MenuItemConfig{kStateItem, kStartingText, false},
                                           fw::MenuItemConfig{kQuitItem, "Quitter", true}}) {
    menu.push_back(TRY(backend.create_menu_item(config)));
  }
  // Index 1 is the `state` item, second in the list above. The pointer is copied out here because
  // the vector itself is moved into the tray config below.
  std::shared_ptr<fw::MenuItem> status_item = menu[1];

  auto icon = backend.default_window_icon();
  if (!icon) return fail(missing_icon_error());

  fw::TrayConfig tray;
  tray.id = kTrayId;
  tray.icon = std::move(*icon);
  tray.tooltip = "Vorlo";
  tray.menu = std::move(menu);
  tray.menu_on_left_click = false;
  tray.on_menu_event = on_tray_menu_event;
  tray.on_icon_event = on_tray_icon_click;
  tray.on_host_change = on_tray_host_change;
  TRY(backend.build_tray(std::move(tray)));

  {
    auto& state = app.state<TrayState>();
    std::lock_guard lock(state.mutex);
    state.status_item = std::move(status_item);
  }

  start_engine_thread(app);
  return {};
}

}  // namespace vorlo::shell
