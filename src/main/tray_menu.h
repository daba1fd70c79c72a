#pragma once
// The tray icon's handlers (user-interface thread).
#include "framework/app_handle.h"
#include "framework/tray.h"

namespace vorlo::shell {

inline constexpr const char* kTrayId = "vorlo";
inline constexpr const char* kOpenItem = "open";
inline constexpr const char* kStateItem = "state";
inline constexpr const char* kQuitItem = "quit";
inline constexpr const char* kStartingText = "Moteur : démarrage…";

// A left click shows the main window (or the start-up window).
void on_tray_icon_click(const fw::AppHandle& app, const fw::TrayIconEvent& event);
// `open` shows the main window; `quit` asks the application to exit with code 0.
void on_tray_menu_event(const fw::AppHandle& app, const fw::MenuEvent& event);
// A host that leaves while `main` is hidden would leave nothing to bring it back: it is shown
// (and its next close follows the rule for a desktop without a host).
void on_tray_host_change(const fw::AppHandle& app, bool host_present);

}  // namespace vorlo::shell
