#include "serve/serve.h"

#include <malloc.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "core/data_dir.h"
#include "core/log.h"
#include "http/route_modules.h"
#include "http/server.h"
#include "serve/engine_files.h"
#include "serve/memory_release.h"

namespace vorlo::serve {

namespace {
constexpr auto kParentPollInterval = std::chrono::milliseconds(500);
constexpr int kMallocArenas = 2;
}  // namespace

bool process_alive(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;  // no /proc: kill() said it exists
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

int run_serve(const ServeOptions& options) {
  std::signal(SIGPIPE, SIG_IGN);
  // Few malloc arenas: each HTTP thread would otherwise keep its own, and the memory with it.
  ::mallopt(M_ARENA_MAX, kMallocArenas);  // NOLINT(concurrency-mt-unsafe): before any thread
  if (auto r = core::ensure_dir(options.data_dir); !r) {
    core::log_line(r.error());
    return 1;
  }
  // The token first: nothing answers before it is on disk.
  auto token = ensure_token(options.data_dir);
  if (!token) {
    core::log_line("jeton local non écrit : " + token.error());
    return 1;
  }
  auto store = store::Store::open(options.data_dir);
  if (!store) {
    core::log_line("base de souvenirs inutilisable : " + store.error());
    return 1;
  }

  http::EngineServices services{options.data_dir, *store};
  http::Router router;
  http::register_route_modules(router, services);
  http::ServerConfig config;
  config.token = *token;
  config.allowed_origins = http::allowed_origins_from_env();
  http::ApiServer server(std::move(router), config, services);

  auto port = server.bind(options.port);
  if (!port) {
    core::log_line(port.error());
    return 1;
  }
  if (auto r = write_port(options.data_dir, *port); !r) {
    core::log_line("port non annoncé : " + r.error());
    return 1;
  }
  core::log_line("à l'écoute sur 127.0.0.1:" + std::to_string(*port));

  std::atomic<bool> done{false};
  std::thread watch;
  if (options.parent_pid) {
    pid_t parent = *options.parent_pid;
    watch = std::thread([&server, &done, parent] {
      bool told = false;
      while (!done) {
        if (!process_alive(parent)) {
          if (!told)
            core::log_line("processus parent " + std::to_string(parent) + " terminé : arrêt");
          told = true;
          server.stop();  // repeated until listen() has returned
        }
        std::this_thread::sleep_for(kParentPollInterval);
      }
    });
  }
  {
    MemoryRelease release(store->get());
    server.listen();
  }
  done = true;
  if (watch.joinable()) watch.join();
  return 0;
}

}  // namespace vorlo::serve
