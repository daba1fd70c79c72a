// The watchdog's cycles against scripted probes and starts, on a fake clock: no real waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <variant>

#include "fake_engine.h"
#include "main/engine_watchdog.h"
#include "main/page_scripts.h"
#include "main/run_events.h"
#include "sidecar/health_probe.h"
#include "supervised_app.h"
#include "support/scoped_env.h"

namespace vorlo::shell {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Tests run_engine_watchdog through WatchdogRun. Its scripted services pop one probe result per
// cycle and one start outcome per restart, move a fake clock instead of sleeping, and note each
// call in the SupervisedApp log. Each run begins with an engine on port 4000 stored and main open.
// A run ends when the watchdog finds the state emptied, which the sleep service does on the first
// cycle wait after the last scripted probe. Two tests drive the real fake engine with shortened
// real sleeps, and WatchdogState is checked on its own at the end. kUp and kDown are the tray
// entries a publication notes.
const std::string kUp = "tray Moteur : en marche";
const std::string kDown = "tray Moteur : arrêté, relance en cours";

// One watchdog run: the stored engine on port 4000, the scripts, the fake clock, the log.
struct WatchdogRun {
  testing::supervisor::SupervisedApp world;
  std::deque<bool> probes;                                      // healthy or not, one per cycle
  std::deque<std::variant<std::uint16_t, std::string>> starts;  // new port or error text
  std::function<void()> during_start;                           // runs inside a start
  std::optional<std::string> lock_refusal;                      // the instance lock's, if refused
  bool lock_held = false;                                       // since the last start
  std::chrono::steady_clock::time_point clock{};
  // Set once the probe queue is empty; the next cycle wait then empties the engine state.
  bool last_probe_done = false;

  WatchdogRun() {
    // The record the watchdog watches: port 4000, and the stored "token" that the first up
    // carries.
    world.store(4000);
    world.open_window("main");
  }

  WatchdogServices services() {
    WatchdogServices s;
    // The cycle length is taken from the default timings, so only a cycle wait, never a restart
    // delay, empties the state; that is why the logs end with "sleep 5s". Milliseconds are printed
    // as whole seconds: 1000 ms gives "1s".
    s.sleep = [this, cycle = s.timings.cycle](std::chrono::milliseconds d) {
      world.note("sleep " + std::to_string(d.count() / 1000) + "s");
      clock += d;
      // The cycle after the last scripted probe finds the state emptied, as the exit path leaves
      // it.
      if (last_probe_done && d == cycle) {
        std::lock_guard lock(world.engine_state->mutex);
        world.engine_state->engine.reset();
      }
    };
    s.now = [this] { return clock; };
    s.probe = [this](std::uint16_t port) {
      // Each probe takes one scripted result, so a test scripts as many as the cycles it expects
      // before the state is emptied.
      const bool healthy = probes.front();
      probes.pop_front();
      last_probe_done = probes.empty();
      world.note("probe " + std::to_string(port) + (healthy ? " ok" : " fail"));
      return healthy;
    };
    s.start = [this](const std::filesystem::path& exe,
                     const std::filesystem::path& dir) -> Result<sidecar::Engine> {
      EXPECT_EQ(exe, "/opt/vorlo/vorlo-core");
      EXPECT_EQ(dir, "/data");
      // hold_lock sets lock_held and each start clears it, so every start must follow its own
      // successful lock.
      EXPECT_TRUE(lock_held) << "an engine started before the instance lock was held";
      lock_held = false;
      // during_start runs before the outcome is taken, so a test can store another start's record
      // while this restart is under way.
      if (during_start) during_start();
      auto next = starts.front();
      starts.pop_front();
      if (auto* error = std::get_if<std::string>(&next)) {
        world.note("start failed");
        return fail(*error);
      }
      const auto port = std::get<std::uint16_t>(next);
      world.note("start " + std::to_string(port));
      // Every restarted engine carries "new-token", unlike the stored engine's "token".
      return sidecar::Engine{{}, "new-token", port};
    };
    s.stop = [this](sidecar::Engine& engine) { world.note("stop " + std::to_string(engine.port)); };
    s.hold_lock = [this](const fw::AppHandle&, const std::filesystem::path& dir) -> Result<> {
      EXPECT_EQ(dir, "/data");
      if (lock_refusal) return fail(*lock_refusal);
      lock_held = true;
      return {};
    };
    return s;
  }

  // The default generation 1 matches the record stored by the constructor; a different stored
  // generation makes the watchdog stop.
  Log run(std::uint64_t generation = 1) {
    run_engine_watchdog(world.app(), "/data", "/opt/vorlo/vorlo-core", generation, services());
    return world.log();
  }
};

// The delays slept right before each stop.
std::vector<std::string> restart_delays(const Log& log) {
  std::vector<std::string> delays;
  for (size_t i = 1; i < log.size(); ++i)
    if (log[i].starts_with("stop ")) delays.push_back(log[i - 1]);
  return delays;
}

long count(const Log& log, const std::string& entry) {
  return std::count(log.begin(), log.end(), entry);
}

// The fixture inherits WatchdogRun, so the tests use its queues and run directly.
class Watchdog : public ::testing::Test, protected WatchdogRun {};

TEST_F(Watchdog, HealthyEngineIsAnnouncedUpOnce) {
  probes = {true, true, true};
  // Up is announced only on the first healthy probe; later healthy probes publish nothing.
  EXPECT_EQ(run(), (Log{"sleep 5s", "probe 4000 ok", kUp, "eval main: up 4000", "sleep 5s",
                        "probe 4000 ok", "sleep 5s", "probe 4000 ok", "sleep 5s"}));
}

TEST_F(Watchdog, OneFailedProbePublishesAndRestartsNothing) {
  // A single failed probe between healthy ones neither publishes nor restarts; it takes two in a
  // row.
  probes = {true, false, true, true};
  const Log log = run();
  EXPECT_EQ(count(log, kUp), 1);
  EXPECT_EQ(count(log, kDown), 0);
  EXPECT_TRUE(restart_delays(log).empty());
}

TEST_F(Watchdog, TwoFailuresAnnounceDownThenRestartAfterOneSecondAndUpOnce) {
  probes = {false, false, true};
  starts = {std::uint16_t{4001}};
  // Two failures publish down, wait the first back-off of 1 s, stop the old engine, then start and
  // announce the new one with its port.
  EXPECT_EQ(run(), (Log{"sleep 5s", "probe 4000 fail", "sleep 5s", "probe 4000 fail", kDown,
                        "eval main: down", "sleep 1s", "stop 4000", "start 4001", kUp,
                        "eval main: up 4001", "sleep 5s", "probe 4001 ok", "sleep 5s"}));
  // The sleep service emptied the state after the last probe, which is what ended the run.
  EXPECT_FALSE(world.stored_port()) << "emptied by the test's exit";
}

TEST_F(Watchdog, RestartedEngineThatDiesBeforeItsFirstHealthyProbeIsAnnouncedDown) {
  probes = {false, false, false, false};
  starts = {std::uint16_t{4001}, std::uint16_t{4002}};
  // The restarted engine is announced up at once, so when it fails twice it is announced down
  // again and the back-off grows to 2 s.
  EXPECT_EQ(run(), (Log{"sleep 5s",
                        "probe 4000 fail",
                        "sleep 5s",
                        "probe 4000 fail",
                        kDown,
                        "eval main: down",
                        "sleep 1s",
                        "stop 4000",
                        "start 4001",
                        kUp,
                        "eval main: up 4001",
                        "sleep 5s",
                        "probe 4001 fail",
                        "sleep 5s",
                        "probe 4001 fail",
                        kDown,
                        "eval main: down",
                        "sleep 2s",
                        "stop 4001",
                        "start 4002",
                        kUp,
                        "eval main: up 4002",
                        "sleep 5s"}));
}

// The page's address and token come together: the first "up" with the stored engine's, the
// restarted engine's with its own new token, and each later load of `main` starts with them.
TEST_F(Watchdog, EveryUpCarriesTheTokenOfItsEngine) {
  probes = {true, false, false, true};
  starts = {std::uint16_t{4001}};
  run();
  const auto main = world.backend().window("main");
  ASSERT_TRUE(main);
  std::vector<std::string> ups;
  for (const auto& script : main->scripts) {
    if (script.find("state: \"up\"") != std::string::npos) ups.push_back(script);
  }
  EXPECT_EQ(ups, (std::vector<std::string>{status_script("up", 4000, "token"),
                                           status_script("up", 4001, "new-token")}));
  EXPECT_EQ(main->config.init_script, init_script(4001, "new-token"));
}

TEST_F(Watchdog, RestartsBackOffUpToThirtySeconds) {
  // Six engines each fail twice, giving six restarts.
  for (int i = 0; i < 6; ++i) {
    probes.insert(probes.end(), {false, false});
    starts.push_back(static_cast<std::uint16_t>(4001 + i));
  }
  const Log log = run();
  // The delays climb 1, 2, 5, 15 and 30 s, then stay at 30 s.
  EXPECT_EQ(restart_delays(log), (std::vector<std::string>{"sleep 1s", "sleep 2s", "sleep 5s",
                                                           "sleep 15s", "sleep 30s", "sleep 30s"}));
  EXPECT_EQ(count(log, kDown), 6) << "each engine announced up is announced down when it dies";
  EXPECT_EQ(count(log, kUp), 6) << "each successful restart announces its engine";
}

TEST_F(Watchdog, SixtySecondsOfHealthResetTheBackOff) {
  const struct {
    int healthy_probes;  // 5 s apart, after the first restart
    const char* second_delay;
  } cases[] = {{13, "sleep 1s"}, {12, "sleep 2s"}};
  for (const auto& c : cases) {
    WatchdogRun w;
    w.probes = {false, false};
    w.probes.insert(w.probes.end(), c.healthy_probes, true);
    w.probes.insert(w.probes.end(), {false, false, true});
    w.starts = {std::uint16_t{4001}, std::uint16_t{4002}};
    const auto delays = restart_delays(w.run());
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[1], c.second_delay) << c.healthy_probes << " healthy probes";
  }
}

TEST_F(Watchdog, FailedRestartKeepsTheStoppedRecordAndAnnouncesDownWithoutAddress) {
  probes = {false, false, false, false};
  starts = {std::string("le moteur s'est arrêté au démarrage : boom"), std::uint16_t{4002}};
  ::testing::internal::CaptureStderr();
  const Log log = run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "relance du moteur impossible : le moteur s'est arrêté au démarrage : boom\n");
  // After the start fails, the stopped record on port 4000 stays stored, so down is published
  // again, the next probes still go to 4000, and the next delay is 2 s.
  EXPECT_EQ(log, (Log{"sleep 5s",
                      "probe 4000 fail",
                      "sleep 5s",
                      "probe 4000 fail",
                      kDown,
                      "eval main: down",
                      "sleep 1s",
                      "stop 4000",
                      "start failed",
                      kDown,
                      "eval main: down",
                      "sleep 5s",
                      "probe 4000 fail",
                      "sleep 5s",
                      "probe 4000 fail",
                      "sleep 2s",
                      "stop 4000",
                      "start 4002",
                      kUp,
                      "eval main: up 4002",
                      "sleep 5s"}));
}

// Another instance took the data folder (made again after its removal): no engine is started
// there, so nothing touches the other instance's engine or its port file.
TEST_F(Watchdog, RestartRefusedByTheInstanceLockStartsNothing) {
  probes = {false, false};
  lock_refusal = "Vorlo est déjà ouvert.";
  ::testing::internal::CaptureStderr();
  // The stop comes before the refused lock, and no start follows; down is published again and the
  // next cycle finds the state emptied.
  const Log log = run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "relance du moteur impossible : Vorlo est déjà ouvert.\n");
  EXPECT_EQ(
      log, (Log{"sleep 5s", "probe 4000 fail", "sleep 5s", "probe 4000 fail", kDown,
                "eval main: down", "sleep 1s", "stop 4000", kDown, "eval main: down", "sleep 5s"}));
}

TEST_F(Watchdog, EmptyStateEndsTheThreadWithoutPublishing) {
  {
    // An empty state ends the watchdog after its first cycle wait, before any probe or
    // publication.
    std::lock_guard lock(world.engine_state->mutex);
    world.engine_state->engine.reset();
  }
  EXPECT_EQ(run(), (Log{"sleep 5s"}));
}

TEST_F(Watchdog, LaterStartTakesOver) {
  // A retried start stored its own record: this watchdog ends at the top of its next cycle.
  world.store(5000, 2);
  EXPECT_EQ(run(1), (Log{"sleep 5s"}));
  EXPECT_EQ(world.stored_port(), 5000);
}

TEST_F(Watchdog, LaterStartDuringARestartWins) {
  probes = {false, false};
  starts = {std::uint16_t{4001}};
  // The newer record appears while this watchdog's start is running.
  during_start = [this] { world.store(5000, 2); };
  // The watchdog's own new engine is stopped, never stored, and nothing is announced up.
  EXPECT_EQ(run(), (Log{"sleep 5s", "probe 4000 fail", "sleep 5s", "probe 4000 fail", kDown,
                        "eval main: down", "sleep 1s", "stop 4000", "start 4001", "stop 4001"}));
  EXPECT_EQ(world.stored_port(), 5000);
}

TEST(WatchdogWithRealEngine, RestartsAnEngineThatStopsAnswering) {
  // The first engine stops answering after 400 ms; emptying the config below lets the restarted
  // one stay up.
  testing::supervisor::EngineHome home("stop_after_ms=400");
  auto first = sidecar::start_engine(testing::supervisor::fake_engine_path(), home.path(),
                                     testing::supervisor::short_timings());
  ASSERT_TRUE(first) << first.error();
  const std::uint16_t first_port = first->port;
  testing::write_file(home.dir / "fake-engine.cfg", "");  // the next one stays up

  testing::supervisor::SupervisedApp world;
  world.open_window("main");
  {
    std::lock_guard lock(world.engine_state->mutex);
    world.engine_state->engine = std::move(*first);
    world.engine_state->generation = 1;
  }
  auto services = real_watchdog_services();
  // Real waits, a hundred times shorter.
  services.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d / 100); };
  // The watchdog runs on its own thread while the test thread polls the log.
  std::thread watchdog([&] {
    run_engine_watchdog(world.app(), home.path(), testing::supervisor::fake_engine_path(), 1,
                        services);
  });

  // Up after the down, once: the restart announces the new engine.
  const auto ups_after_down = [&] {
    const Log log = world.log();
    const auto down = std::find(log.begin(), log.end(), kDown);
    return down == log.end() ? 0 : std::count(down, log.end(), kUp);
  };
  const auto up_again = [&] { return ups_after_down() >= 1; };
  // Waits until an up follows the first down, that is, until the restart has been announced.
  testing::wait_until(up_again);
  std::optional<sidecar::Engine> last;
  {
    std::lock_guard lock(world.engine_state->mutex);
    // Taking the engine out under the mutex ends the watchdog at its next cycle and keeps the
    // restarted engine for the checks.
    last = std::move(world.engine_state->engine);
    world.engine_state->engine.reset();
  }
  watchdog.join();

  EXPECT_EQ(count(world.log(), kDown), 1);
  EXPECT_EQ(ups_after_down(), 1);
  ASSERT_TRUE(last);
  EXPECT_NE(last->port, first_port);
  EXPECT_TRUE(sidecar::check_engine_health(last->port));
  // The first engine's process has ended, the restarted one answers on a new port, and it is
  // stopped here since the state no longer holds it.
  EXPECT_TRUE(testing::supervisor::process_ended(home.started(0)));
  EXPECT_TRUE(sidecar::stop_engine(*last, testing::supervisor::short_timings()));
}

// "Quitter" while a restart's engine comes up: the exit stops the stored engine and empties the
// state; the new engine, up after that, is stopped at once and its address removed.
TEST(WatchdogWithRealEngine, AnEngineUpAfterTheExitBeganIsStoppedAtOnce) {
  testing::supervisor::EngineHome home;
  testing::ScopedEnv env;
  // The exit path reads VORLO_HOME, so it points at the same home as the engines.
  env.set("VORLO_HOME", home.path().string());
  auto first = sidecar::start_engine(testing::supervisor::fake_engine_path(), home.path(),
                                     testing::supervisor::short_timings());
  ASSERT_TRUE(first) << first.error();

  testing::supervisor::SupervisedApp world;
  world.open_window("main");
  {
    std::lock_guard lock(world.engine_state->mutex);
    world.engine_state->engine = std::move(*first);
    world.engine_state->generation = 1;
  }
  bool exited = false;
  std::optional<sidecar::Engine> stored_after_exit;
  auto services = real_watchdog_services();
  // Every probe fails, so the second cycle restarts.
  services.probe = [](std::uint16_t) { return false; };
  // After the exit, each wait takes whatever the state holds: an engine stored after the exit
  // would be caught here and the watchdog ends.
  services.sleep = [&](std::chrono::milliseconds) {
    // Whatever the state holds after the exit would outlive the program: taken here, so that the
    // watchdog ends at the top of its cycle.
    if (!exited) return;
    std::lock_guard lock(world.engine_state->mutex);
    stored_after_exit = std::move(world.engine_state->engine);
    world.engine_state->engine.reset();
  };
  services.start = [&](const std::filesystem::path& exe, const std::filesystem::path& dir) {
    // The exit is requested inside the start, before the new engine comes up.
    fw::RunEvent exit(fw::RunEventKind::ExitRequested, 0);
    on_run_event(world.app(), exit);
    exited = true;
    return sidecar::start_engine(exe, dir, testing::supervisor::short_timings());
  };
  run_engine_watchdog(world.app(), home.path(), testing::supervisor::fake_engine_path(), 1,
                      services);

  EXPECT_FALSE(stored_after_exit) << "an engine was stored after the exit";
  if (stored_after_exit) (void)sidecar::stop_engine(*stored_after_exit);
  // A second engine was started; it must have ended and its port file must be gone.
  ASSERT_NE(home.started(1), 0);
  EXPECT_TRUE(testing::supervisor::process_ended(home.started(1)));
  EXPECT_FALSE(std::filesystem::exists(home.dir / "port"));
  const Log log = world.log();
  // No up may follow the down: the engine started after the exit is never announced.
  EXPECT_EQ(std::count(std::find(log.begin(), log.end(), kDown), log.end(), kUp), 0)
      << "the engine started after the exit was announced up";
}

TEST(WatchdogState, RestartCountGrowsWithEachRestartAndResetsAfterHealth) {
  WatchdogState state;
  std::chrono::steady_clock::time_point t{};
  using Kind = WatchdogAction::Kind;
  // A first failure decides nothing; the second, 5 s later, publishes down and restarts after 1 s,
  // counting one restart.
  EXPECT_TRUE(state.decide(false, t).empty());
  EXPECT_EQ(state.decide(false, t += 5s),
            (std::vector<WatchdogAction>{{Kind::Publish, EngineStatus::Down},
                                         {Kind::Restart, EngineStatus::Down, 1s}}));
  EXPECT_EQ(state.restart_count(), 1u);
  EXPECT_EQ(state.decide(true, t += 5s),
            (std::vector<WatchdogAction>{{Kind::Publish, EngineStatus::Up}}));
  // At t = 69 s, 59 s after the healthy probe at 10 s, the count stays 1; at 70 s, 60 s after it,
  // it returns to 0.
  EXPECT_TRUE(state.decide(true, t += 59s).empty());
  EXPECT_EQ(state.restart_count(), 1u);
  EXPECT_TRUE(state.decide(true, t += 1s).empty());
  EXPECT_EQ(state.restart_count(), 0u);
}

}  // namespace
}  // namespace vorlo::shell
