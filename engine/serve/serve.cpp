#include "serve/serve.h"

#include <malloc.h>
#include <signal.h>

#include <csignal>

#include "core/data_dir.h"
#include "core/log.h"
#include "http/server.h"
#include "serve/engine_files.h"
#include "serve/engine_lock.h"
#include "serve/memory_release.h"
#include "serve/route_modules.h"
#include "serve/schema_modules.h"
#include "serve/stop_watch.h"
#include "upkeep/runner.h"

namespace vorlo::serve {

namespace {
constexpr int kMallocArenas = 2;
// glibc gives a heap's top back as soon as a free leaves more than its threshold there, and maps
// buffers of a few hundred KiB on their own: either way the next request faults the same pages in
// again, one by one. What is freed is kept instead until the quiet-time trim (MemoryRelease);
// larger buffers (exports) are still mapped and unmapped.
constexpr int kMapFrom = 8 << 20;
constexpr int kTrimFrom = 64 << 20;

// What an engine that ends leaves: no `port` naming it, and the write-ahead log in the store.
void leave_folder_tidy(const std::filesystem::path& data_dir, int port, store::Store& store) {
  remove_own_port(data_dir, port);
  if (auto r = store.checkpoint_log(); !r) core::log_line("journal non recopié : " + r.error());
}
}  // namespace

int run_serve(const ServeOptions& options) {
  std::signal(SIGPIPE, SIG_IGN);
  // Few malloc arenas: each HTTP thread would otherwise keep its own, and the memory with it.
  ::mallopt(M_ARENA_MAX, kMallocArenas);     // NOLINT(concurrency-mt-unsafe): before any thread
  ::mallopt(M_MMAP_THRESHOLD, kMapFrom);     // NOLINT(concurrency-mt-unsafe): before any thread
  ::mallopt(M_TRIM_THRESHOLD, kTrimFrom);    // NOLINT(concurrency-mt-unsafe): before any thread
  StopWatch stop_watch(options.parent_pid);  // before any thread: they inherit its signal mask
  if (auto r = core::ensure_dir(options.data_dir); !r) {
    core::log_line(r.error());
    return 1;
  }
  auto lock = EngineLock::take(options.data_dir);
  if (!lock) {
    core::log_line(lock.error());
    return 1;
  }
  // The token first: nothing answers before it is on disk.
  auto token = ensure_token(options.data_dir);
  if (!token) {
    core::log_line("jeton local non écrit : " + token.error());
    return 1;
  }
  auto store = store::Store::open(options.data_dir, schema_modules());
  if (!store) {
    core::log_line("base de souvenirs inutilisable : " + store.error());
    return 1;
  }

  http::Router router;
  register_route_modules(router, options.data_dir, **store);
  http::ServerConfig config;
  config.token = *token;
  config.allowed_origins = http::allowed_origins_from_env();
  config.spool_dir = options.data_dir;
  // Not ready once the store file is gone from its path (its folder removed, say).
  config.ready = [opened = *store] { return opened->in_place(); };
  http::ApiServer server(std::move(router), config);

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

  stop_watch.start([&server] { server.stop(); });
  {
    MemoryRelease release(store->get());
    upkeep::UpkeepRunner jobs(options.data_dir, {});
    server.listen();
  }
  leave_folder_tidy(options.data_dir, *port, **store);
  return 0;
}

}  // namespace vorlo::serve
