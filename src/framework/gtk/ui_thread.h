#pragma once
// Hands work to the GTK main loop's thread (the user-interface thread) from any thread.
#include <functional>

#include "base/result.h"

namespace vorlo::fw::gtk {

// Call once, on the thread that will run the main loop, before it runs.
void adopt_ui_thread();
bool on_ui_thread();

// Queues a closure for the main loop; fails once the loop has ended.
Result<> post_to_ui(std::function<void()> task);

// Runs the closure on the user-interface thread and waits for it to finish: at once when called
// there, otherwise through the loop. Fails instead of waiting when the loop has ended (or ends
// before the closure ran).
Result<> run_on_ui_and_wait(std::function<void()> task);

// Called by the application when its main loop has ended; wakes every waiter.
void mark_ui_loop_ended();

}  // namespace vorlo::fw::gtk
