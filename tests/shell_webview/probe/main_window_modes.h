#pragma once
// Probe modes that drive the window `main` from the shell's side:
//   reload -> `main` with an init script; the engine is then announced up on a new address and
//             token, and the page is reloaded as its context menu's "Reload" would: the page
//             reports what it holds at each load and at the event.
//   menu   -> right clicks on plain text and in a text field, the page in French then in
//             English: what each click would offer.
#include <functional>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/app_handle.h"
#include "framework/command.h"

namespace vorlo::probe {

using ReportFn = std::function<void(nlohmann::json)>;

Result<> start_reload_mode(const fw::AppHandle& app);
Result<> start_menu_mode(const fw::AppHandle& app);

// Reloads the one window's page, as its context menu's "Reload" would (user-interface thread).
void reload_page();

// The page calls of these modes; false for any other call.
bool handle_main_window_call(fw::Invoke& call, const ReportFn& report);

}  // namespace vorlo::probe
