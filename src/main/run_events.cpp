#include "main/run_events.h"

#include <mutex>

#include "base/data_dir.h"
#include "base/port_file.h"
#include "main/engine_state.h"
#include "platform/files.h"
#include "sidecar/engine_launch.h"

namespace vorlo::shell {

void on_run_event(const fw::AppHandle& app, fw::RunEvent& event) {
  if (event.kind() != fw::RunEventKind::ExitRequested) return;
  auto& state = app.state<EngineState>();
  // The lock is held for the whole stop, so a watchdog restart cannot store a new engine meanwhile.
  std::lock_guard lock(state.mutex);
  if (!state.engine) return;
  sidecar::Engine engine = std::move(*state.engine);
  state.engine.reset();
  (void)sidecar::stop_engine(engine);
  // A stopped engine cannot take its address back: nothing may find it announced afterwards.
  (void)platform::remove_file(base::port_file(base::data_dir()));
}

}  // namespace vorlo::shell
