// Import and export under use, through a real vorlo-core (make bench): while two imports of half
// of 100,000 memories each run at once, a smart-store over HTTP and a memory_store from an MCP
// process every 50 ms, their latencies (p50/p95/p99/max) and every status checked; the imports'
// rate and the engine's processor time per memory; then the export's time and peak resident
// memory above idle, without and with the archived memories. At sizes past 100,000 the rest of
// the store is written beforehand, a tenth archived. `transfer_bench 100000 1000000`,
// VORLO_BENCH_SIZES; VORLO_BENCH_ENGINE names another vorlo-core to measure. Fails when a reply
// is not a success.
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ranges>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_mcp.h"
#include "bench/serve_process.h"
#include "serve/schema_modules.h"
#include "store/store.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using vorlo::bench::Mcp;
using vorlo::bench::slurp;
using vorlo::bench::status_kb;

namespace {

// Also the split point: at sizes above this the rest is seeded, e.g. a size of 1,000,000 seeds
// 900,000.
constexpr int kImported = 100000;  // memories imported while the writers run
constexpr auto kWriterEvery = std::chrono::milliseconds(50);
// Shared by every writer and import thread; any count above zero makes the run fail.
std::atomic<int> gFailures{0};

double since_ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Skips past the last ')' and its blank, since the command name in parentheses may hold spaces.
// Counting from field 3, fields 14 and 15 are user and system time in clock ticks, which are
// summed and turned into ms: 250 ticks at 100 a second give 2,500 ms.
double cpu_ms(pid_t pid) {
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The one-minute load average, printed beside figures that the machine's other work can skew.
double load_average() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

// Counts and prints a failure, with its reason cut to 300 characters.
void failed(const std::string& what, const std::string& why) {
  ++gFailures;
  std::fprintf(stderr, "  FAILED %s: %s\n", what.c_str(), why.substr(0, 300).c_str());
}

// Takes the latencies by value and sorts its own copy; percentiles pick index floor(q × n), capped
// at the last, so with 200 entries p99 is entry 198. Nothing is printed for an empty series.
void report(const char* what, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
  };
  std::printf("  %-28s p50 %7.1f  p95 %7.1f  p99 %7.1f  max %7.1f ms  (%zu)\n", what, at(0.5),
              at(0.95), at(0.99), ms.back(), ms.size());
  std::fflush(stdout);
}

// Words shared by many memories, as a user's notes share theirs.
std::string content(int i) {
  // Twelve words, fourteen of them picked per note by (i × 7 + w × 3) mod 12, so many notes share
  // words; note 0 starts with projet, client, chantier.
  static const char* kWords[] = {"projet",  "réunion",  "serveur",   "client",
                                 "facture", "chantier", "grange",    "poutre",
                                 "budget",  "planning", "livraison", "équipe"};
  std::string text = "Note " + std::to_string(i) + " :";
  for (int w = 0; w < 14; ++w) text += std::string(" ") + kWords[(i * 7 + w * 3) % 12];
  return text;
}

// Builds items numbered first to first + count − 1, each with one of 13 projects and one of 40
// tags; every tenth number is archived.
std::string import_body(int first, int count) {
  json data = json::array();
  for (int i = first; i < first + count; ++i)
    data.push_back({{"content", content(i)},
                    {"project", "projet-" + std::to_string(i % 13)},
                    {"tags", {"lot-" + std::to_string(i % 40)}},
                    {"archived", i % 10 == 0}});
  return json{{"data", std::move(data)}}.dump();
}

// The part of the store written beforehand at the larger sizes.
bool seed(const fs::path& home, int count) {
  // Nothing is written when the size is within the imported count.
  if (count <= 0) return true;
  // Opened with the engine's own schema, so the rows land in the current tables; the store and its
  // lease go away when this returns, before the engine is started on the folder.
  auto store = vorlo::store::Store::open(home, vorlo::serve::schema_modules());
  if (!store) return false;
  auto lease = (*store)->acquire();
  if (!lease) return false;
  vorlo::store::Db& db = *lease;
  // Writes count rows in one transaction: ids from seed-1 upward, creation times 37 s apart from a
  // fixed instant, and archived where the number is a multiple of ten.
  auto r =
      db.exec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(count) +
              ") INSERT INTO memories(id, content, project, created_at, archived)"
              " SELECT 'seed-' || i, 'Note écrite avant ' || i || ' sur le projet ' || (i % 97)"
              " || ' et son budget de livraison pour l''équipe du chantier', 'projet-' || (i % 13),"
              " strftime('%Y-%m-%dT%H:%M:%S.000Z', 1600000000 + i * 37, 'unixepoch'), i % 10 = 0"
              " FROM n; COMMIT;");
  if (!r) std::fprintf(stderr, "seed: %s\n", r.error().c_str());
  return r.has_value();
}

class Engine {
 public:
  // Waits up to 12,000 × 10 ms for the port; ready() is false when none came.
  Engine(const fs::path& exe, const fs::path& home) : exe_(exe), home_(home) {
    pid_ = vorlo::bench::spawn_serve(exe, home);
    port_ = vorlo::bench::wait_for_port(home, 12000);
    token_ = slurp(home / "token");
  }
  // Sends SIGTERM, then waits for the engine to exit; the folder itself is removed by measure.
  ~Engine() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Not copyable, as each copy's destructor would signal and reap the same pid.
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  bool ready() const { return port_ > 0; }
  pid_t pid() const { return pid_; }
  // Makes a new client on each call, so each thread gets its own connection; the 1,200 s read and
  // write limits leave room for large imports, and every request carries the bearer token.
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    c->set_read_timeout(1200, 0);
    c->set_write_timeout(1200, 0);
    c->set_default_headers({{"Authorization", "Bearer " + token_}});
    return c;
  }

 private:
  fs::path exe_, home_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

// Calls save every 50 ms until stop; the latencies.
template <class Save>
std::vector<double> every_50ms(const std::atomic<bool>& stop, Save save) {
  // Checks stop before each call, so the last call may finish after stop is set. Each period is
  // measured from the call's start, so a call slower than 50 ms is followed at once by the next.
  std::vector<double> ms;
  for (int i = 0; !stop; ++i) {
    const auto t0 = Clock::now();
    save(i);
    ms.push_back(since_ms(t0));
    std::this_thread::sleep_until(t0 + kWriterEvery);
  }
  return ms;
}

void imports_under_use(const fs::path& exe, const fs::path& home, const Engine& engine, int first) {
  const int half = kImported / 2;
  // Both bodies are built before timing starts, so serialising them is left out of the rate.
  const std::string bodies[] = {import_body(first, half), import_body(first + half, half)};
  std::atomic<bool> stop{false};
  std::vector<double> http_ms, mcp_ms;
  // Starts before the imports and runs until both finish, so its latencies cover the whole import.
  std::thread http_writer([&] {
    auto c = engine.client();
    http_ms = every_50ms(stop, [&](int i) {
      json body = {{"content", "Décision prise en réunion pendant l'import, numéro " +
                                   std::to_string(i) + ", sur le budget du serveur"}};
      auto r = c->Post("/api/memory/smart-store", body.dump(), "application/json");
      if (!r || r->status != 200)
        failed("smart-store",
               r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
    });
  });
  // An Mcp built from the same engine and folder; a reply without a result, or one flagged
  // isError, counts as a failure.
  std::thread mcp_writer([&] {
    Mcp mcp(exe, home);
    mcp_ms = every_50ms(stop, [&](int i) {
      // Tool call ids start at 1 and rise by one with each call.
      auto reply = mcp.call_tool(i + 1, "memory_store",
                                 {{"content", "Un assistant retient pendant l'import la note " +
                                                  std::to_string(i) + " sur la livraison"}});
      if (!reply.contains("result") || reply["result"].value("isError", false))
        failed("memory_store", reply.dump());
    });
  });
  // Processor time and the wall clock start just before the import threads do.
  const double cpu0 = cpu_ms(engine.pid());
  const auto t0 = Clock::now();
  std::vector<std::thread> imports;
  imports.reserve(2);
  std::vector<double> import_ms(2);
  for (int k = 0; k < 2; ++k)
    imports.emplace_back([&, k] {
      auto c = engine.client();
      const auto start = Clock::now();
      auto r = c->Post("/api/memory/import", bodies[k], "application/json");
      import_ms[k] = since_ms(start);
      if (!r || r->status != 200) {
        failed("import",
               r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
      } else if (json::parse(r->body, nullptr, false).value("imported", 0) != half) {
        failed("import", r->body);
      }
    });
  for (auto& t : imports) t.join();
  // Wall time covers both imports together, so the rate is e.g. 100,000 memories in 20,000 ms =
  // 5,000 a second.
  const double wall = since_ms(t0);
  // This is the engine process's whole processor time meanwhile, including the writers' requests
  // it served, not the imports alone.
  const double cpu = cpu_ms(engine.pid()) - cpu0;
  // The writers are stopped only after the imports end.
  stop = true;
  http_writer.join();
  mcp_writer.join();
  std::printf("  two imports of %d at once     %8.0f ms and %8.0f ms, %7.0f memories/s\n", half,
              import_ms[0], import_ms[1], kImported / (wall / 1000.0));
  std::printf("  engine processor time          %8.0f ms, %7.3f ms per memory (load %.1f)\n", cpu,
              cpu / kImported, load_average());
  report("smart-store (HTTP) meanwhile", http_ms);
  report("memory_store (MCP) meanwhile", mcp_ms);
}

// Records resident size first, then resets the peak, so VmHWM afterwards holds only this export's
// peak.
void export_figures(const Engine& engine, bool archived) {
  auto c = engine.client();
  const long idle = status_kb(engine.pid(), "VmRSS:");
  // Writing 5 to clear_refs resets the process's peak resident size, as Linux defines it.
  std::ofstream("/proc/" + std::to_string(engine.pid()) + "/clear_refs") << "5";
  const double cpu0 = cpu_ms(engine.pid());
  const auto t0 = Clock::now();
  size_t bytes = 0;
  // The body is counted as it streams and not kept, so the benchmark's own memory does not grow
  // with the export.
  auto r = c->Get(archived ? "/api/memory/export?include_archived=true" : "/api/memory/export",
                  [&](const char*, size_t n) {
                    bytes += n;
                    return true;
                  });
  const double ms = since_ms(t0);
  if (!r || r->status != 200)
    failed("export", r ? std::to_string(r->status) : httplib::to_string(r.error()));
  // Peak minus idle, in kB, printed in MB.
  const long peak = status_kb(engine.pid(), "VmHWM:");
  std::printf("  export%-19s %8.0f ms (cpu %6.0f ms), %6.1f MB, peak %6.1f MB above idle %.1f\n",
              archived ? " with the archived" : "", ms, cpu_ms(engine.pid()) - cpu0,
              static_cast<double>(bytes) / 1e6, static_cast<double>(peak - idle) / 1024.0,
              static_cast<double>(idle) / 1024.0);
}

// A body of 50 MB of ordinary items, and one item whose content alone is 100 MB: the time to
// read and import each, and the peak resident memory above idle.
void large_bodies(const Engine& engine) {
  // 5,000 items of a little over 10,000 characters each make about 50 MB.
  json items = json::array();
  for (int i = 0; i < 5000; ++i)
    items.push_back(
        {{"content", "Gros import " + std::to_string(i) + " " + std::string(10000, 'g')}});
  std::string one(100 * 1000 * 1000, 'u');
  const std::string bodies[] = {json{{"data", std::move(items)}}.dump(),
                                R"({"data":[{"content":")" + one + R"("}]})"};
  // Releases the 100 MB string once the second body holds its own copy.
  one = std::string();
  const char* names[] = {"50 MB of items", "one 100 MB content"};
  for (int k = 0; k < 2; ++k) {
    auto c = engine.client();
    // Measured per body: idle resident size and a peak reset first, then the peak after the
    // import.
    const long idle = status_kb(engine.pid(), "VmRSS:");
    std::ofstream("/proc/" + std::to_string(engine.pid()) + "/clear_refs") << "5";
    const auto t0 = Clock::now();
    auto r = c->Post("/api/memory/import", bodies[k], "application/json");
    const double ms = since_ms(t0);
    if (!r || r->status != 200)
      failed("import",
             r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
    const long peak = status_kb(engine.pid(), "VmHWM:");
    // Bytes over 1e3 over ms gives MB/s: 50,000,000 bytes in 1,000 ms gives 50.
    std::printf("  import of %-18s %8.0f ms, %6.1f MB/s, peak %6.1f MB above idle\n", names[k], ms,
                static_cast<double>(bodies[k].size()) / 1e3 / ms,
                static_cast<double>(peak - idle) / 1024.0);
  }
}

void measure(const fs::path& exe, int size) {
  const fs::path home =
      fs::temp_directory_path() /
      ("vorlo-transfer-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size));
  fs::create_directories(home);
  // The store reaches size in total: a size of 1,000,000 seeds 900,000 and imports 100,000, while
  // 100,000 seeds nothing.
  const int seeded = std::max(0, size - kImported);
  if (!seed(home, seeded)) return;
  std::printf("%d memories (%d written beforehand), load %.1f\n", size, seeded, load_average());
  {
    // The engine lives in this block, so it is terminated before its folder is removed.
    Engine engine(exe, home);
    if (!engine.ready()) {
      failed("engine", "no port");
      return;
    }
    imports_under_use(exe, home, engine, seeded);
    export_figures(engine, false);
    export_figures(engine, true);
    // The large bodies run only where nothing was seeded.
    if (size <= kImported) large_bodies(engine);
  }
  fs::remove_all(home);
}

int run(int argc, char** argv) {
  const fs::path exe = vorlo::bench::engine_under_test(argv[0]);
  const std::vector<int> sizes = vorlo::bench::bench_sizes(argc, argv);
  for (int size : sizes) measure(exe, size);
  if (gFailures > 0) {
    std::printf("%d replies were not a success\n", gFailures.load());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A send on a connection the engine closed would otherwise end the run with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "transfer_bench: %s\n", e.what());
    return 1;
  }
}
