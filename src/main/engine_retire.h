#pragma once
// Stopping an engine for good: on the exit, and for one that comes up after the exit began.
#include <filesystem>
#include <functional>

#include "sidecar/engine.h"

namespace vorlo::shell {

// Stops the engine and removes the address it published in the data folder: a stopped engine
// cannot take its address back, and nothing may find it announced afterwards.
void retire_engine(sidecar::Engine& engine, const std::function<void(sidecar::Engine&)>& stop,
                   const std::filesystem::path& data_dir);

}  // namespace vorlo::shell
