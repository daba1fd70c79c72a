/*
 * Routes tray input to window actions. A left click or `open` shows a window, `quit` requests exit
 * with code 0, and a departing host brings a hidden `main` back.
 */
#include "main/tray_menu.h"

#include "main/windows.h"

namespace vorlo::shell {

void on_tray_icon_click(const fw::AppHandle& app, const fw::TrayIconEvent& event) {
  if (event.button == fw::MouseButton::Left) show_main_window(app);
}

void on_tray_menu_event(const fw::AppHandle& app, const fw::MenuEvent& event) {
  if (event.id == kOpenItem) {
    show_main_window(app);
  } else if (event.id == kQuitItem) {
    app.backend().request_exit(0);
  }
}

void on_tray_host_change(const fw::AppHandle& app, bool host_present) {
  if (!host_present) show_hidden_main_window(app);
}

}  // namespace vorlo::shell
