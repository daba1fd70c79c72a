#include "main/run_events.h"

#include <mutex>

#include "base/data_dir.h"
#include "main/engine_retire.h"
#include "main/engine_state.h"
#include "sidecar/engine_launch.h"

namespace vorlo::shell {

void on_run_event(const fw::AppHandle& app, fw::RunEvent& event) {
  if (event.kind() != fw::RunEventKind::ExitRequested) return;
  auto& state = app.state<EngineState>();
  // The lock is held for the whole stop, so a watchdog restart cannot store a new engine
  // meanwhile; one that comes up later finds the exit begun and stops itself.
  std::lock_guard lock(state.mutex);
  state.exiting = true;
  if (!state.engine) return;
  sidecar::Engine engine = std::move(*state.engine);
  state.engine.reset();
  retire_engine(
      engine, [](sidecar::Engine& e) { (void)sidecar::stop_engine(e); }, base::data_dir());
}

}  // namespace vorlo::shell
