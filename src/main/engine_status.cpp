/*
 * Maps engine statuses to the page's state words and to the tray's status line, and publishes a
 * status to both. The tray item is updated first; then, when a main window exists, it gets the
 * init script and a page event.
 */
#include "main/engine_status.h"

#include <mutex>
#include <string>

#include "main/page_scripts.h"
#include "main/tray_menu.h"
#include "main/tray_state.h"

namespace vorlo::shell {

std::string_view status_text(EngineStatus status) {
  switch (status) {
    case EngineStatus::Starting:
      return "starting";
    case EngineStatus::Up:
      return "up";
    case EngineStatus::Down:
      return "down";
  }
  // This line is reached only for a value outside the enum, which falls back to starting.
  return "starting";
}

std::string_view status_tray_text(EngineStatus status) {
  switch (status) {
    case EngineStatus::Starting:
      return kStartingText;
    case EngineStatus::Up:
      return "Moteur : en marche";
    case EngineStatus::Down:
      return "Moteur : arrêté, relance en cours";
  }
  return kStartingText;
}

void publish_engine_state(const fw::AppHandle& app, EngineStatus status, std::uint16_t port,
                          std::string_view token) {
  {
    auto& tray = app.state<TrayState>();
    std::lock_guard lock(tray.mutex);
    // The tray lock stays held while set_text waits for the user-interface thread.
    if (tray.status_item) (void)tray.status_item->set_text(std::string(status_tray_text(status)));
  }
  auto& backend = app.backend();
  // With no main window yet, only the tray is updated.
  if (!backend.has_window("main")) return;
  if (status == EngineStatus::Up && port != 0) {
    // Queued before the event: a reload from then on finds the new address.
    (void)backend.set_init_script("main", init_script(port, token));
  }
  (void)backend.eval_script("main", status_script(status_text(status), port, token));
}

}  // namespace vorlo::shell
