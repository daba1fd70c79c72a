#pragma once
// The test engine (tests/fake_engine) and the short timings the supervisor tests run with.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sidecar/engine_launch.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorlo::testing::supervisor {

inline std::filesystem::path fake_engine_path() {
  return std::filesystem::path(VORLO_BUILD_DIR) / "tests" / "fake-engine";
}

inline sidecar::EngineTimings short_timings() {
  using namespace std::chrono_literals;
  sidecar::EngineTimings t;
  t.poll = 20ms;
  t.ready_budget = 3s;
  t.stop_grace = 1s;
  t.probe = {200ms, 300ms};
  return t;
}

// A data folder holding the test engine's behaviour, one key=value a line.
struct EngineHome {
  TempDir dir;
  explicit EngineHome(const std::string& config = "") {
    write_file(dir / "fake-engine.cfg", config);
  }
  const std::filesystem::path& path() const { return dir.path(); }
  // The pid of the n-th engine started on this folder.
  pid_t started(size_t n = 0) const {
    std::ifstream in(dir / "starts");
    pid_t pid = 0;
    for (size_t i = 0; i <= n && (in >> pid); ++i) {
    }
    return pid;
  }
};

// True once `pid` is gone or a zombie.
inline bool process_ended(pid_t pid) {
  return wait_until([pid] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
  });
}

}  // namespace vorlo::testing::supervisor
