#pragma once
// The engine start thread: starts the engine, stores it, opens the main window, starts the
// watchdog; on failure shows the start-up page's failure display.
#include "framework/app_handle.h"

namespace vorlo::shell {

void engine_startup_thread(fw::AppHandle app);

// Starts a new thread running engine_startup_thread and returns at once; ends the program when
// the thread cannot be created.
void spawn_engine_startup_thread(const fw::AppHandle& app);

}  // namespace vorlo::shell
