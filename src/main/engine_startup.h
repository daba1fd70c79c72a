#pragma once
// The engine start thread: starts the engine, stores it, opens the main window, starts the
// watchdog; on failure shows the start-up page's failure display.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"
#include "framework/app_handle.h"
#include "sidecar/engine.h"

namespace vorlo::shell {

// The engine's file name beside the program.
inline constexpr const char* kEngineFileName = "vorlo-core";

void engine_startup_thread(const fw::AppHandle& app);

// Starts a new thread running engine_startup_thread and returns at once; ends the program when
// the thread cannot be created.
void spawn_engine_startup_thread(const fw::AppHandle& app);

// What the start thread does to the world; the program's are real_startup_services().
struct StartupServices {
  std::function<std::filesystem::path()> data_dir;
  std::function<Result<std::filesystem::path>()> executable_path;
  std::function<Result<sidecar::Engine>(const std::filesystem::path& exe,
                                        const std::filesystem::path& data_dir)>
      start;
  std::function<void(sidecar::Engine&)> stop;  // errors dropped
  std::function<void(const fw::AppHandle&, const std::filesystem::path& data_dir,
                     const std::filesystem::path& exe, std::uint64_t generation)>
      spawn_watchdog;
  // Holds the instance lock on the data folder before an engine starts there.
  std::function<Result<>(const fw::AppHandle&, const std::filesystem::path& data_dir)> hold_lock;
};
StartupServices real_startup_services();

// The body of engine_startup_thread with its services given.
void run_engine_startup(const fw::AppHandle& app, const StartupServices& services);

}  // namespace vorlo::shell
