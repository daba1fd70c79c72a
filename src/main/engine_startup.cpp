/*
 * Runs the engine start on its own detached thread. It shows the splash, prepares the data folder,
 * finds the engine beside the program, takes the instance lock, starts the engine and stores it in
 * EngineState under a new generation. It then opens the main window on the user-interface thread
 * and starts a watchdog for that generation. Each failure before the engine is stored ends the
 * thread with a failure display on the splash page. The side effects go through StartupServices so
 * they can be replaced.
 */
#include "main/engine_startup.h"

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "base/data_dir.h"
#include "framework/fatal.h"
#include "main/engine_retire.h"
#include "main/engine_state.h"
#include "main/engine_status.h"
#include "main/engine_watchdog.h"
#include "main/instance_lock.h"
#include "main/page_scripts.h"
#include "main/windows.h"
#include "platform/files.h"
#include "sidecar/engine_launch.h"

namespace vorlo::shell {
namespace {

// Ends the program when the system refuses a thread.
template <class F>
void detach_thread(F body) {
  try {
    // The thread is detached, so nothing joins it; each body must own what it uses, as the lambdas
    // here capture by value.
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    fw::fatal(std::string("thread impossible : ") + e.what());
  }
}

void data_folder_failure(const fw::AppHandle& app, const std::string& detail) {
  show_splash_failure(app, "Dossier de données inaccessible", "Vorlo n'a pas pu créer son dossier.",
                      detail);
}

void engine_missing(const fw::AppHandle& app, const std::string& detail) {
  show_splash_failure(app, "Moteur introuvable", "L'installation semble incomplète.", detail);
}

void engine_failed(const fw::AppHandle& app, const std::string& detail) {
  show_splash_failure(app, "Le moteur n'a pas démarré",
                      "Vos souvenirs ne sont pas touchés. Réessayez ; si cela persiste, lancez "
                      "«\u00a0vorlo-core doctor\u00a0» dans un terminal.",
                      detail);
}

}  // namespace

StartupServices real_startup_services() {
  StartupServices services;
  services.data_dir = [] { return base::data_dir(); };
  services.executable_path = [] { return platform::executable_path(); };
  services.start = [](const std::filesystem::path& exe, const std::filesystem::path& dir) {
    return sidecar::start_engine(exe, dir);
  };
  services.stop = [](sidecar::Engine& engine) { (void)sidecar::stop_engine(engine); };
  services.hold_lock = [](const fw::AppHandle& app, const std::filesystem::path& dir) {
    return hold_instance_lock(app.state<InstanceLock>(), dir);
  };
  services.spawn_watchdog = [](const fw::AppHandle& app, const std::filesystem::path& dir,
                               const std::filesystem::path& exe, std::uint64_t generation) {
    detach_thread(
        [app, dir, exe, generation] { engine_watchdog_thread(app, dir, exe, generation); });
  };
  return services;
}

void run_engine_startup(const fw::AppHandle& app, const StartupServices& services) {
  show_splash_starting(app);
  const std::filesystem::path dir = services.data_dir();
  if (auto created = platform::create_folders(dir); !created)
    return data_folder_failure(app, dir.string() + " : " + created.error());

  const auto program = services.executable_path();
  if (!program)
    return engine_missing(app, "chemin de l'application illisible : " + program.error());
  // A path such as / has no relative part, so there is no folder the engine could sit beside.
  if (!program->has_relative_path() || !program->has_parent_path())
    return engine_missing(app, "l'application n'a pas de dossier parent");
  const std::filesystem::path folder = program->parent_path();
  const std::filesystem::path exe = folder / kEngineFileName;
  if (!platform::is_regular_file(exe))
    return engine_missing(app, std::string("le moteur «\u00a0") + kEngineFileName +
                                   "\u00a0» est introuvable à côté de l'application (" +
                                   folder.string() +
                                   "). Réinstallez Vorlo : l'installation est incomplète.");

  auto held = services.hold_lock(app, dir);
  // Without the lock no engine is started, and the lock's error is shown as the engine failure.
  auto engine = held ? services.start(exe, dir) : fail(held.error());
  if (!engine) return engine_failed(app, engine.error());

  // The script, port and token are taken before the record is moved into the state, because the
  // watchdog may replace that record once the lock is released.
  std::string script = init_script(engine->port, engine->token);
  const std::uint16_t port = engine->port;
  const std::string token = engine->token;
  std::uint64_t generation = 0;
  {
    auto& state = app.state<EngineState>();
    std::unique_lock lock(state.mutex);
    // An exit that began while the engine was starting retires the engine here instead of storing
    // it; the unlock comes first so the stop does not hold the state lock.
    if (state.exiting) {
      lock.unlock();
      return retire_engine(*engine, services.stop, dir);
    }
    // A retry after a failed main window finds the earlier engine stored: it is stopped like a
    // watchdog restart stops one, and its watchdog ends on the new generation.
    if (state.engine) services.stop(*state.engine);
    state.engine = std::move(*engine);
    // The new generation makes any earlier watchdog end at its next check.
    generation = ++state.generation;
  }

  // A main window built by an earlier start keeps its init script: the new address reaches its
  // page now, not at the new watchdog's first probe.
  if (app.backend().has_window("main")) publish_engine_state(app, EngineStatus::Up, port, token);
  (void)app.backend().run_on_ui_thread(
      [app, script = std::move(script)]() mutable { open_main_window(app, std::move(script)); });
  // The watchdog starts last, after the window was queued, and reads the stored engine itself on
  // each cycle.
  services.spawn_watchdog(app, dir, exe, generation);
}

void engine_startup_thread(const fw::AppHandle& app) {
  run_engine_startup(app, real_startup_services());
}

void spawn_engine_startup_thread(const fw::AppHandle& app) {
  // The handle is copied into the thread, which outlives the caller.
  detach_thread([app] { engine_startup_thread(app); });
}

}  // namespace vorlo::shell
