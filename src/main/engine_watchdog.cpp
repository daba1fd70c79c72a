/*
 * Watches one engine generation. Each cycle it reads the stored engine's port, probes its health,
 * and lets WatchdogState turn the result into publish and restart actions. A restart sleeps for a
 * backoff delay, stops the stored engine, then takes the instance lock and starts a new engine
 * outside the state lock. The new engine is stored only while the generation is still this
 * watchdog's and no exit has begun. The loop ends when the record is gone, the generation has
 * moved on or a restart was taken over.
 */
#include "main/engine_watchdog.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "main/engine_retire.h"
#include "main/engine_state.h"
#include "main/instance_lock.h"
#include "sidecar/engine_launch.h"
#include "sidecar/health_probe.h"

namespace vorlo::shell {
namespace {

enum class Restart { Started, Failed, TakenOver };

// Sleeps, stops the stored engine under the lock, starts a new one without it and stores it.
// TakenOver when a later start has taken over the state, or the exit has begun: this watchdog
// then ends.
Restart restart_engine(const fw::AppHandle& app, const std::filesystem::path& data_dir,
                       const std::filesystem::path& exe, std::uint64_t generation,
                       std::chrono::seconds delay, const WatchdogServices& services) {
  services.sleep(delay);
  auto& state = app.state<EngineState>();
  {
    std::lock_guard lock(state.mutex);
    if (state.generation != generation || state.exiting) return Restart::TakenOver;
    // The stop happens under the lock and after the generation check, so it never stops an engine
    // that a newer start has stored.
    if (state.engine) services.stop(*state.engine);  // the stopped record stays in place
  }

  auto held = services.hold_lock(app, data_dir);
  // The start runs without the state lock, so the state must be checked again afterwards.
  auto started = held ? services.start(exe, data_dir) : fail(held.error());
  if (!started) {
    std::fprintf(stderr, "relance du moteur impossible : %s\n", started.error().c_str());
    std::fflush(stderr);
    // The stopped record stays, so later cycles probe it, find it unhealthy and come back here
    // with the next backoff delay.
    publish_engine_state(app, EngineStatus::Down, 0, {});
    return Restart::Failed;
  }
  const std::uint16_t port = started->port;
  const std::string token = started->token;
  {
    std::unique_lock lock(state.mutex);
    if (state.exiting) {
      lock.unlock();
      retire_engine(*started, services.stop, data_dir);
      return Restart::TakenOver;
    }
    if (state.generation != generation) {
      lock.unlock();
      services.stop(*started);  // never stored: nobody else would stop it
      return Restart::TakenOver;
    }
    state.engine = std::move(*started);  // the old record's handles close here
  }
  publish_engine_state(app, EngineStatus::Up, port, token);
  return Restart::Started;
}

}  // namespace

std::vector<WatchdogAction> WatchdogState::decide(bool healthy, TimePoint now) {
  std::vector<WatchdogAction> actions;
  if (healthy) {
    // healthy_since_ marks the start of the current healthy run, and restart_count_ is reset only
    // after health_reset of uninterrupted health.
    if (!healthy_since_) healthy_since_ = now;
    if (restart_count_ != 0 && now - *healthy_since_ >= timings_.health_reset) restart_count_ = 0;
    if (status_ != EngineStatus::Up)
      actions.push_back({WatchdogAction::Kind::Publish, EngineStatus::Up});
    status_ = EngineStatus::Up;
    failure_pending_ = false;
    return actions;
  }
  healthy_since_.reset();
  // A first failed probe is only remembered; two failures in a row are needed before anything is
  // published or restarted.
  if (!failure_pending_) {
    failure_pending_ = true;
    return actions;
  }
  if (status_ != EngineStatus::Down)
    actions.push_back({WatchdogAction::Kind::Publish, EngineStatus::Down});
  // The index stops at the table's last entry: with a three-entry table, counts 0, 1 and 2 use
  // entries 0, 1 and 2, and count 5 still uses entry 2.
  const auto index = std::min<std::uint32_t>(restart_count_, RESTART_BACKOFF_SECS.size() - 1);
  ++restart_count_;
  actions.push_back({WatchdogAction::Kind::Restart, EngineStatus::Down,
                     std::chrono::seconds(RESTART_BACKOFF_SECS[index])});
  status_ = EngineStatus::Down;
  failure_pending_ = false;
  return actions;
}

WatchdogServices real_watchdog_services() {
  WatchdogServices services;
  services.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  services.now = [] { return std::chrono::steady_clock::now(); };
  services.probe = [](std::uint16_t port) { return sidecar::check_engine_health(port); };
  services.start = [](const std::filesystem::path& exe, const std::filesystem::path& dir) {
    return sidecar::start_engine(exe, dir);
  };
  services.stop = [](sidecar::Engine& engine) { (void)sidecar::stop_engine(engine); };
  services.hold_lock = [](const fw::AppHandle& app, const std::filesystem::path& dir) {
    return hold_instance_lock(app.state<InstanceLock>(), dir);
  };
  return services;
}

void engine_watchdog_thread(const fw::AppHandle& app, const std::filesystem::path& data_dir,
                            const std::filesystem::path& exe, std::uint64_t generation) {
  run_engine_watchdog(app, data_dir, exe, generation, real_watchdog_services());
}

void run_engine_watchdog(const fw::AppHandle& app, const std::filesystem::path& data_dir,
                         const std::filesystem::path& exe, std::uint64_t generation,
                         const WatchdogServices& services) {
  WatchdogState watch(services.timings);
  auto& state = app.state<EngineState>();
  for (;;) {
    services.sleep(services.timings.cycle);
    std::uint16_t port = 0;
    std::string token;
    {
      std::lock_guard lock(state.mutex);
      // No record, or a newer generation, means another start owns the engine, so this watchdog
      // ends.
      if (!state.engine || state.generation != generation) return;
      port = state.engine->port;
      token = state.engine->token;
    }
    // The probe runs outside the lock, on the port copied under it.
    const bool healthy = services.probe(port);
    for (const auto& action : watch.decide(healthy, services.now())) {
      if (action.kind == WatchdogAction::Kind::Publish) {
        publish_engine_state(app, action.status, port, token);
        continue;
      }
      const Restart restart =
          restart_engine(app, data_dir, exe, generation, action.delay, services);
      if (restart == Restart::TakenOver) return;
      // WatchdogState is told through restarted() only when a new engine was stored.
      if (restart == Restart::Started) watch.restarted();
    }
  }
}

}  // namespace vorlo::shell
