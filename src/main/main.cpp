// The program's entry: data folder, single-instance lock, application assembly,
// event loop.
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/data_dir.h"
#include "context/app_context.h"
#include "framework/app_builder.h"
#include "framework/fatal.h"
#include "main/commands.h"
#include "main/engine_startup.h"
#include "main/engine_state.h"
#include "main/instance_lock.h"
#include "main/run_events.h"
#include "main/setup.h"
#include "main/tray_state.h"
#include "main/windows.h"

namespace {

using namespace vorlo;

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

void write_error_line(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

struct ContextJob {
  Result<std::shared_ptr<const ctx::AppContext>> context = fail("not built");
};

void* build_context(void* arg) {
  static_cast<ContextJob*>(arg)->context = ctx::create_app_context();
  return nullptr;
}

// Builds the application context on a thread of its own with a large stack, and
// waits for it.
std::shared_ptr<const ctx::AppContext> context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fw::fatal("the context thread could not be created: error " + std::to_string(rc));
  pthread_join(thread, nullptr);
  if (!job.context) fw::fatal("the application context could not be built: " + job.context.error());
  return *job.context;
}

}  // namespace

int main() {
  // Held for the life of the process (taken again in a new data folder before an engine starts
  // there); the system releases the lock when it ends.
  auto lock = shell::take_instance_lock(base::data_dir());
  if (!lock) {
    write_error_line(lock.error());
    return 0;
  }
  auto instance_lock = std::make_shared<shell::InstanceLock>();
  instance_lock->lock.emplace(std::move(*lock));

  const shell::CommandServices services{.start_engine_thread = shell::spawn_engine_startup_thread};
  fw::AppBuilder builder;
  builder.manage(std::move(instance_lock))
      .manage(std::make_shared<shell::EngineState>())
      .manage(std::make_shared<shell::TrayState>())
      .invoke_handler(
          [services](fw::Invoke& call) { return shell::invoke_handler(call, services); })
      .setup([](const fw::AppHandle& app) {
        return shell::setup_app(app, shell::spawn_engine_startup_thread);
      })
      .on_window_event(shell::on_window_event)
      // A page link that asks for a new window opens in the browser, checked as open_external is.
      .on_external_link([services](const fw::AppHandle&, const std::string& url) {
        (void)shell::open_external(url, services.open_url);
      });

  auto app = builder.build(context_on_own_thread());
  if (!app) fw::fatal("erreur au démarrage de Vorlo: " + app.error());
  (*app)->run(shell::on_run_event);
}
