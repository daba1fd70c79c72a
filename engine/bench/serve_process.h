#pragma once
// Starts `vorlo-core serve` on a data folder for a benchmark, and reads the port it listens on.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorlo::bench {

// The engine's standard error goes to /dev/null; returns its pid, or -1.
pid_t spawn_serve(const std::filesystem::path& exe, const std::filesystem::path& home);

// Waits (up to `tries` × 10 ms) for the engine's port file; 0 when none came.
int wait_for_port(const std::filesystem::path& home, int tries);

// A whole file's text (empty when it cannot be read).
std::string slurp(const std::filesystem::path& p);

// A "Vm…:" figure of /proc/PID/status in kB (`field` with its colon), or -1.
long status_kb(pid_t pid, const char* field);

// The engine a benchmark measures: `vorlo-core` beside the benchmark's folder, or the one
// VORLO_BENCH_ENGINE names.
std::filesystem::path engine_under_test(const char* argv0);

// The store sizes a benchmark measures: its arguments, else VORLO_BENCH_SIZES (blank-separated),
// else 100k and 1M.
std::vector<int> bench_sizes(int argc, char** argv);

}  // namespace vorlo::bench
