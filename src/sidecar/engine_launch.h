#pragma once
// Starting the engine and waiting until it is ready; stopping it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/child_process.h"
#include "sidecar/engine.h"
#include "sidecar/health_probe.h"

namespace vorlo::sidecar {

// The waits of a start and a stop. The defaults are the program's; tests shorten them.
struct EngineTimings {
  std::chrono::milliseconds poll = std::chrono::milliseconds(200);
  std::chrono::milliseconds ready_budget = std::chrono::seconds(20);  // port and health together
  std::chrono::milliseconds stop_grace = std::chrono::seconds(5);
  HealthProbeTimings probe;
};

// Starts `exe` with serve --port 0 --parent-pid <own pid> and VORLO_HOME=data_dir, waits for its
// port, health and token (base/port_file.h, base/token_file.h), and hands its standard error to the
// log pump. The error is the French text shown on the start-up page.
Result<Engine> start_engine(const std::filesystem::path& exe, const std::filesystem::path& data_dir,
                            const EngineTimings& timings = {});

// Forced stop of the engine's process tree, a bounded wait, then termination and a final wait.
// The child stays with the caller.
Result<> stop_engine(platform::ChildProcess& child, const EngineTimings& timings = {});
Result<> stop_engine(Engine& engine, const EngineTimings& timings = {});

// The engine files in the data folder.
std::filesystem::path engine_log_path(const std::filesystem::path& data_dir);

// The early-exit report: the last three lines of the engine's error output, last first, joined
// by " / "; empty when the output is not valid UTF-8.
std::string last_lines_report(std::string_view output);

// A duration in whole seconds, rounded to nearest with halves away from zero.
long whole_seconds(std::chrono::nanoseconds duration);

}  // namespace vorlo::sidecar
