#pragma once
// The setup step, run once on the user-interface thread when the event loop starts: the start-up
// window, the tray icon with its menu, the tray state, then the engine start thread.
#include <functional>
#include <string>

#include "base/result.h"
#include "framework/app_handle.h"

namespace vorlo::shell {

// Starts the engine start thread with its own copy of the handle (the program passes
// spawn_engine_startup_thread).
using StartEngineThread = std::function<void(const fw::AppHandle&)>;

// The error the setup step fails with when the program carries no default window icon.
std::string missing_icon_error();

Result<> setup_app(const fw::AppHandle& app, const StartEngineThread& start_engine_thread);

}  // namespace vorlo::shell
