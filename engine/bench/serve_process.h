#pragma once
// Starts `vorlo-core serve` on a data folder for a benchmark, and reads the port it listens on.
#include <sys/types.h>

#include <filesystem>

namespace vorlo::bench {

// The engine's standard error goes to /dev/null; returns its pid, or -1.
pid_t spawn_serve(const std::filesystem::path& exe, const std::filesystem::path& home);

// Waits (up to `tries` × 10 ms) for the engine's port file; 0 when none came.
int wait_for_port(const std::filesystem::path& home, int tries);

}  // namespace vorlo::bench
