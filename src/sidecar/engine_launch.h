#pragma once
// Starting the engine and waiting until it is ready; stopping it.
#include <chrono>
#include <filesystem>

#include "framework/result.h"
#include "sidecar/engine.h"

namespace vorlo::sidecar {

// The waits of a start and a stop. The defaults are the program's; tests shorten them.
struct EngineTimings {
  std::chrono::milliseconds poll = std::chrono::milliseconds(200);
  std::chrono::milliseconds ready_budget = std::chrono::seconds(20);
  std::chrono::milliseconds stop_grace = std::chrono::seconds(5);
};

// Starts `exe` with serve --port 0 --parent-pid <own pid> and VORLO_HOME=data_dir, waits for its
// port, health and token; the error is the French text shown on the start-up page.
fw::Result<Engine> start_engine(const std::filesystem::path& exe,
                                const std::filesystem::path& data_dir,
                                const EngineTimings& timings = {});

// Forced stop of the engine's process tree, a bounded wait, then termination.
fw::Result<> stop_engine(Engine& engine, const EngineTimings& timings = {});

}  // namespace vorlo::sidecar
