#pragma once
// The watchdog: probes the engine every cycle, restarts it after two failed probes in a row with
// a growing delay, and publishes each status change.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "framework/app_handle.h"
#include "main/engine_status.h"
#include "sidecar/engine.h"

namespace vorlo::shell {

// Delays before a restart, indexed by the smaller of the restart count and 4.
inline constexpr std::array<std::uint32_t, 5> RESTART_BACKOFF_SECS{1, 2, 5, 15, 30};

struct WatchdogTimings {
  std::chrono::milliseconds cycle = std::chrono::seconds(5);
  // Healthy this long since the first healthy probe after a failure: the restart count resets.
  std::chrono::milliseconds health_reset = std::chrono::seconds(60);
};

// One step a cycle decides on: publish a status, or restart after a delay.
struct WatchdogAction {
  enum class Kind { Publish, Restart };
  Kind kind = Kind::Publish;
  EngineStatus status = EngineStatus::Starting;
  std::chrono::seconds delay{0};
  bool operator==(const WatchdogAction&) const = default;
};

// The watchdog's own state and its decision for one probe.
class WatchdogState {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  explicit WatchdogState(WatchdogTimings timings = {}) : timings_(timings) {}
  std::vector<WatchdogAction> decide(bool healthy, TimePoint now);
  // A restart stored a new engine and announced it up: its death must be announced down again.
  void restarted() { status_ = EngineStatus::Up; }
  EngineStatus status() const { return status_; }
  std::uint32_t restart_count() const { return restart_count_; }

 private:
  WatchdogTimings timings_;
  EngineStatus status_ = EngineStatus::Starting;
  std::uint32_t restart_count_ = 0;
  std::optional<TimePoint> healthy_since_;
  bool failure_pending_ = false;
};

// What the watchdog does to the world; the program's are real_watchdog_services().
struct WatchdogServices {
  WatchdogTimings timings;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<bool(std::uint16_t)> probe;
  std::function<Result<sidecar::Engine>(const std::filesystem::path& exe,
                                        const std::filesystem::path& data_dir)>
      start;
  std::function<void(sidecar::Engine&)> stop;  // errors dropped
  // Holds the instance lock on the data folder before an engine starts there; a refusal means
  // the folder is not this instance's to serve.
  std::function<Result<>(const fw::AppHandle&, const std::filesystem::path& data_dir)> hold_lock;
};
WatchdogServices real_watchdog_services();

// The thread body. Watches the record that the start `generation` stored; ends at the top of a
// cycle when EngineState is empty or a later start has stored its own record.
void engine_watchdog_thread(const fw::AppHandle& app, const std::filesystem::path& data_dir,
                            const std::filesystem::path& exe, std::uint64_t generation);
void run_engine_watchdog(const fw::AppHandle& app, const std::filesystem::path& data_dir,
                         const std::filesystem::path& exe, std::uint64_t generation,
                         const WatchdogServices& services);

}  // namespace vorlo::shell
