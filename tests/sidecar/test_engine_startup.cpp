// The engine start thread's steps with its services scripted, and the status publication.
#include <gtest/gtest.h>

#include <string>

#include "main/engine_startup.h"
#include "main/engine_status.h"
#include "main/instance_lock.h"
#include "main/page_scripts.h"
#include "main/windows.h"
#include "supervised_app.h"
#include "support/temp_dir.h"

namespace vorlo::shell {
namespace {

using testing::TempDir;
using testing::supervisor::SupervisedApp;
using Log = std::vector<std::string>;

// Tests run_engine_startup with scripted services through StartupRun. StartupRun builds a
// temporary program folder that holds the engine file and sets a data folder beside it. Each
// scripted start, stop and watchdog call is noted in the SupervisedApp log, which run returns. The
// success test checks the order start then watchdog, the stored port and the main window queued as
// a UI task. The failure table checks that an error changes only the splash. Later tests cover an
// exit begun before the engine came up, retries over a stored engine, and publish_engine_state.
// kS3Lead is the lead of the two failures that come after the program checks.
const char* const kS3Lead =
    "Vos souvenirs ne sont pas touchés. Réessayez ; si cela persiste, lancez «\u00a0vorlo-core "
    "doctor\u00a0» "
    "dans un terminal.";

// A program folder holding vorlo-core, a data folder inside the temporary folder, and an
// engine start that answers with port 4001 unless told otherwise.
struct StartupRun {
  TempDir tmp;
  SupervisedApp world;
  // data and program are built from tmp, so tmp must stay declared above them: members are
  // initialized in declaration order.
  std::filesystem::path data = tmp / "data";
  std::filesystem::path program = tmp / "bin" / "vorlo";
  Result<std::filesystem::path> exe_path = program;
  std::optional<std::string> start_error;
  // The quote and backslash let the success test see that the token is escaped inside the init
  // script.
  std::string token = "to\"k\\en";
  // While it holds a lock on the data folder, the startup's own lock attempt, taken through the
  // real hold_lock, is refused.
  std::optional<Result<platform::FileLock>> other_instance;

  StartupRun() {
    // An empty file with the engine's name is enough for the engine-present check; the failure
    // cases remove it or replace it.
    std::filesystem::create_directories(tmp / "bin");
    testing::write_file(tmp / "bin" / kEngineFileName, "");
    // The splash is where every failure's script is evaluated, so it must exist before the run.
    world.open_window("splash");
  }

  StartupServices services() {
    StartupServices s;
    // These read the fields when called, so a case's arrange step can change data or exe_path
    // after the run is built.
    s.data_dir = [this] { return data; };
    s.executable_path = [this] { return exe_path; };
    s.start = [this](const std::filesystem::path& exe,
                     const std::filesystem::path& dir) -> Result<sidecar::Engine> {
      world.note("start " + exe.string() + " in " + dir.string());
      // With start_error set, the start fails with that text, which the failure table expects as
      // the splash detail; otherwise every start yields port 4001 and the token.
      if (start_error) return fail(*start_error);
      return sidecar::Engine{{}, token, 4001};
    };
    s.stop = [this](sidecar::Engine& engine) { world.note("stop " + std::to_string(engine.port)); };
    // The real lock is taken on the data folder, which is what lets the other-instance case
    // conflict with it.
    s.hold_lock = real_startup_services().hold_lock;
    s.spawn_watchdog = [this](const fw::AppHandle&, const std::filesystem::path& dir,
                              const std::filesystem::path& exe, std::uint64_t generation) {
      world.note("watchdog " + exe.string() + " in " + dir.string() + " for start " +
                 std::to_string(generation));
    };
    return s;
  }

  Log run() {
    // The startup runs on the calling thread, so the log is complete when it returns, except for
    // UI tasks still queued.
    run_engine_startup(world.app(), services());
    return world.log();
  }
  std::string failure(const std::string& title, const std::string& lead,
                      const std::string& detail) {
    // The expected last log entry when the splash evaluates its failure script.
    return "eval splash: " + splash_failure_call(title, lead, detail);
  }
};

TEST(EngineStartup, SuccessStoresOpensMainAndStartsOneWatchdog) {
  StartupRun r;
  // The engine path is the program's folder joined with kEngineFileName, so the engine is looked
  // for next to the application.
  const std::string exe = (r.tmp / "bin" / kEngineFileName).string();
  EXPECT_EQ(r.run(), (Log{"start " + exe + " in " + r.data.string(),
                          "watchdog " + exe + " in " + r.data.string() + " for start 1"}));
  EXPECT_TRUE(std::filesystem::is_directory(r.data));
  EXPECT_EQ(r.world.stored_port(), 4001);

  // The main window is opened by one queued UI task, not directly; it exists only after
  // run_ui_tasks.
  ASSERT_EQ(r.world.backend().pending_ui_tasks(), 1u);
  r.world.backend().run_ui_tasks();
  const auto main = r.world.backend().window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->config.init_script, init_script(4001, "to\"k\\en"));
  // The token appears in the init script as a quoted string with its quote and backslash escaped.
  EXPECT_NE(main->config.init_script->find(R"(window.__VORLO_TOKEN__ = "to\"k\\en";)"),
            std::string::npos);
  EXPECT_FALSE(r.world.backend().window("splash")) << "the main window replaces the splash";
}

TEST(EngineStartup, FailuresShowOnTheSplashAndChangeNothingElse) {
  const struct {
    const char* name;
    std::function<void(StartupRun&)> arrange;
    std::function<std::string(StartupRun&)> expected;
  } cases[] = {
      {"data folder under a file",
       [](StartupRun& r) {
         // The data path runs through a regular file, so creating the folder fails with the detail
         // expected below.
         testing::write_file(r.tmp / "file", "");
         r.data = r.tmp / "file" / "data";
       },
       [](StartupRun& r) {
         return r.failure("Dossier de données inaccessible", "Vorlo n'a pas pu créer son dossier.",
                          (r.tmp / "file" / "data").string() + " : Not a directory (os error 20)");
       }},
      {"program path unreadable",
       [](StartupRun& r) { r.exe_path = fail("No such file or directory (os error 2)"); },
       [](StartupRun& r) {
         return r.failure("Moteur introuvable", "L'installation semble incomplète.",
                          "chemin de l'application illisible : No such file or directory (os "
                          "error 2)");
       }},
      {"program path without parent",
       [](StartupRun& r) { r.exe_path = std::filesystem::path("/"); },
       [](StartupRun& r) {
         return r.failure("Moteur introuvable", "L'installation semble incomplète.",
                          "l'application n'a pas de dossier parent");
       }},
      {"engine missing",
       [](StartupRun& r) { std::filesystem::remove(r.tmp / "bin" / kEngineFileName); },
       [](StartupRun& r) {
         return r.failure(
             "Moteur introuvable", "L'installation semble incomplète.",
             "le moteur «\u00a0vorlo-core\u00a0» est introuvable à côté de l'application (" +
                 (r.tmp / "bin").string() +
                 "). Réinstallez Vorlo : l'installation est incomplète.");
       }},
      {"folder named like the engine",
       [](StartupRun& r) {
         // A folder with the engine's name fails like a missing engine, so the check needs a file,
         // not only an existing path.
         std::filesystem::remove(r.tmp / "bin" / kEngineFileName);
         std::filesystem::create_directory(r.tmp / "bin" / kEngineFileName);
       },
       [](StartupRun& r) {
         return r.failure(
             "Moteur introuvable", "L'installation semble incomplète.",
             "le moteur «\u00a0vorlo-core\u00a0» est introuvable à côté de l'application (" +
                 (r.tmp / "bin").string() +
                 "). Réinstallez Vorlo : l'installation est incomplète.");
       }},
      {"data folder held by another instance",
       [](StartupRun& r) { r.other_instance.emplace(take_instance_lock(r.data)); },
       [](StartupRun& r) {
         return r.failure("Le moteur n'a pas démarré", kS3Lead, "Vorlo est déjà ouvert.");
       }},
      {"engine did not start",
       [](StartupRun& r) { r.start_error = "le moteur s'est arrêté au démarrage : d / c / b"; },
       [](StartupRun& r) {
         return r.failure("Le moteur n'a pas démarré", kS3Lead,
                          "le moteur s'est arrêté au démarrage : d / c / b");
       }},
  };
  for (const auto& c : cases) {
    // A fresh run per case, so no lock, file or window carries over into the next case.
    StartupRun r;
    c.arrange(r);
    const Log log = r.run();
    ASSERT_FALSE(log.empty()) << c.name;
    // Every failure other than a failed start must come before any start call.
    if (!r.start_error) {
      for (const auto& entry : log) EXPECT_FALSE(entry.starts_with("start ")) << c.name;
    }
    EXPECT_EQ(log.back(), c.expected(r)) << c.name;
    // On failure no watchdog is spawned, no port is stored, no main window is queued, and the tray
    // item keeps its starting text.
    for (const auto& entry : log) EXPECT_FALSE(entry.starts_with("watchdog")) << c.name;
    EXPECT_FALSE(r.world.stored_port()) << c.name;
    EXPECT_EQ(r.world.backend().pending_ui_tasks(), 0u) << c.name;
    EXPECT_EQ(r.world.item->text(), kStartingText) << c.name;
  }
}

// An engine that comes up after the exit began is stopped at once: never stored, no window, no
// watchdog, and its address gone.
TEST(EngineStartup, AnEngineUpAfterTheExitBeganIsStoppedAtOnce) {
  StartupRun r;
  // A port file stands for the address the new engine leaves behind; the stop must remove it.
  std::filesystem::create_directories(r.data);
  testing::write_file(r.data / "port", "4001");
  // The exit has already begun, so the engine that comes up is stopped right after its start: two
  // log entries.
  r.world.engine_state->exiting = true;
  const Log log = r.run();
  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[1], "stop 4001");
  EXPECT_FALSE(r.world.stored_port());
  EXPECT_EQ(r.world.backend().pending_ui_tasks(), 0u);
  EXPECT_FALSE(std::filesystem::exists(r.data / "port"));
}

// A retried start puts the start-up page back to starting for its next load.
TEST(EngineStartup, AStartLeavesTheStartupPageStartingForItsNextLoad) {
  StartupRun r;
  // A shown failure leaves an init script on the splash; the run clears it so that the splash's
  // next load shows starting again.
  show_splash_failure(r.world.app(), "T", "L", "D");
  ASSERT_TRUE(r.world.backend().window("splash")->config.init_script);
  r.run();
  EXPECT_FALSE(r.world.backend().window("splash")->config.init_script);
}

TEST(EngineStartup, RetryWhileAnEngineIsStoredStopsItAndTakesOverTheWatch) {
  StartupRun r;
  // A port-4000 record from start 1 is stored. The retry stops it before storing its own, and the
  // new watchdog gets the next number, 2.
  r.world.store(4000, 1);
  const Log log = r.run();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "stop 4000");
  EXPECT_TRUE(log[2].ends_with("for start 2")) << log[2];
  EXPECT_EQ(r.world.stored_port(), 4001);
}

TEST(EngineStartup, RetryWhileMainIsOpenGivesThePageTheNewAddressAtOnce) {
  StartupRun r;
  r.world.store(4000, 1);
  // With main open, the new engine is published at once, tray then page, before the watchdog is
  // spawned: five entries.
  r.world.open_window("main");
  const Log log = r.run();
  ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[1], "stop 4000");
  EXPECT_EQ(log[2], "tray Moteur : en marche");
  EXPECT_EQ(log[3], "eval main: up 4001");
  EXPECT_TRUE(log[4].ends_with("for start 2")) << log[4];
  // The window built by the first start is only shown again; its next load starts with the new
  // engine.
  r.world.backend().run_ui_tasks();
  // Running the UI tasks only shows main again; its init script already carries port 4001 and the
  // run's token.
  EXPECT_EQ(r.world.backend().window("main")->config.init_script, init_script(4001, r.token));
}

TEST(PublishEngineState, TrayAndPageEachWhenPresent) {
  // The tray line appears only while the status item is stored, the page script only while main is
  // open. Down drops the port, and port 0 gives "up" without one.
  const struct {
    const char* name;
    bool main_open;
    bool item_stored;
    EngineStatus status;
    std::uint16_t port;
    Log log;
  } cases[] = {
      {"up with port",
       true,
       true,
       EngineStatus::Up,
       4001,
       {"tray Moteur : en marche", "eval main: up 4001"}},
      {"down ignores the port",
       true,
       true,
       EngineStatus::Down,
       4001,
       {"tray Moteur : arrêté, relance en cours", "eval main: down"}},
      {"up without port",
       true,
       true,
       EngineStatus::Up,
       0,
       {"tray Moteur : en marche", "eval main: up"}},
      {"no main window: tray only",
       false,
       true,
       EngineStatus::Up,
       4001,
       {"tray Moteur : en marche"}},
      {"no status item: page only", true, false, EngineStatus::Down, 0, {"eval main: down"}},
  };
  for (const auto& c : cases) {
    SupervisedApp world;
    if (c.main_open) world.open_window("main");
    // With the status item gone, only the page is told.
    if (!c.item_stored) world.tray_state->status_item.reset();
    publish_engine_state(world.app(), c.status, c.port, "token");
    EXPECT_EQ(world.log(), c.log) << c.name;
  }
}

TEST(PublishEngineState, StatusScriptIsThePageScript) {
  SupervisedApp world;
  world.open_window("main");
  publish_engine_state(world.app(), EngineStatus::Up, 4001, "t");
  // The script evaluated on main is exactly status_script for the same state, port and token.
  EXPECT_EQ(world.backend().window("main")->scripts, (Log{status_script("up", 4001, "t")}));
}

// Every load of `main` from then on (a reload included) starts with the engine announced up last;
// a "down" leaves the last address in place.
TEST(PublishEngineState, UpReplacesTheInitScriptOfMain) {
  SupervisedApp world;
  world.open_window("main");
  publish_engine_state(world.app(), EngineStatus::Up, 4001, "first");
  // Down leaves the init script from the last up in place; the next up replaces it with its own
  // port and token.
  publish_engine_state(world.app(), EngineStatus::Down, 4001, "first");
  EXPECT_EQ(world.backend().window("main")->config.init_script, init_script(4001, "first"));
  publish_engine_state(world.app(), EngineStatus::Up, 4002, "second");
  EXPECT_EQ(world.backend().window("main")->config.init_script, init_script(4002, "second"));
}

}  // namespace
}  // namespace vorlo::shell
