// The upkeep's cost at 100,000 memories, and at 1,000,000 when asked (`upkeep_bench 100000
// 1000000` or VORLO_BENCH_SIZES), through a real vorlo-core, every reply's status checked:
// 1. First start: `vorlo-core serve` on a store without links (an upgraded or imported one); its
//    runner weaves it in the background from its first look, 2 minutes after the start. The time
//    until every memory is woven, and the writers' (smart-store over HTTP, memory_store from an
//    MCP process) and searches' latencies meanwhile, against those of the quiet minute before.
// 2. The nightly job in the destructive mode through `vorlo-core upkeep --now` beside serve, on the
//    woven store: its time in all and in processor time, the cost of each step as the command
//    prints it, and the same latencies meanwhile against quiet ones.
// The store is seeded through the import route (memory::Importer): the benchmark corpus dated over
// two years and imported long ago, one memory in 50 an exact or a near copy of an earlier one of
// its project, one in 3 last consulted 120 days ago (stale), the others 10 days ago.
// VORLO_BENCH_STORES names a folder that keeps each size's seeded and woven stores, copied for each
// run (seeding and weaving 1M take minutes); with a woven store kept, VORLO_BENCH_FIRST_START=0
// leaves step 1 out.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_engine.h"
#include "bench/bench_mcp.h"
#include "bench/serve_process.h"
#include "memory/transfer.h"
#include "serve/schema_modules.h"
#include "store/store.h"
#include "upkeep/upkeep_clock.h"

namespace fs = std::filesystem;
using namespace vorlo;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr int kCopyEvery = 50;
constexpr int kStaleEvery = 3;
constexpr auto kEvery = std::chrono::milliseconds(50);  // each writer's pace
constexpr auto kQuiet = std::chrono::seconds(45);       // latencies measured before the work

double load_average() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

std::string days_ago(int days) {
  return upkeep::iso_utc(std::chrono::system_clock::now() - std::chrono::days(days));
}

bool seed(const fs::path& home, int size) {
  auto store = store::Store::open(home, serve::schema_modules(), 1);
  if (!store) return std::fprintf(stderr, "store: %s\n", store.error().c_str()), false;
  auto db = (*store)->acquire();
  if (!db) return false;
  memory::Importer importer(**db, false,
                            {std::chrono::milliseconds(500), std::chrono::milliseconds(0)});
  for (int n = 0; n < size; ++n) {
    store::Memory m = bench::Corpus::memory(n);
    if (n % kCopyEvery == kCopyEvery - 1) {
      store::Memory copy = bench::Corpus::memory(n - 7);
      m.content = n % 2 ? copy.content : "Le " + copy.content + ".";
      m.project = copy.project;
    }
    // From two years ago to ten days ago, in the order of the numbers.
    const int age = 730 - static_cast<int>(static_cast<int64_t>(n) * 720 / size);
    json item = {{"id", m.id},
                 {"content", m.content},
                 {"project", m.project},
                 {"type", m.type},
                 {"importance", m.importance},
                 {"tags", m.tags},
                 {"created_at", days_ago(age)}};
    if (auto r = importer.add(item); !r)
      return std::fprintf(stderr, "import: %s\n", r.error().c_str()), false;
  }
  if (auto r = importer.finish(); !r)
    return std::fprintf(stderr, "import: %s\n", r.error().c_str()), false;
  if (importer.counts().imported != size)
    return std::fprintf(stderr, "import: %d of %d imported\n", importer.counts().imported, size),
           false;
  auto r = (*db)->exec("UPDATE memory_use SET arrived_at = '" + days_ago(400) +
                       "', consulted_at = CASE WHEN seq % " + std::to_string(kStaleEvery) +
                       " = 0 THEN '" + days_ago(120) + "' ELSE '" + days_ago(10) + "' END");
  if (!r) std::fprintf(stderr, "seed: %s\n", r.error().c_str());
  return r.has_value();
}

// One integer the store answers, read apart from the engine (-1 when it cannot).
int64_t count_in(const fs::path& home, const char* sql) {
  sqlite3* db = nullptr;
  int64_t out = -1;
  if (sqlite3_open_v2(store::store_file(home).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A copy of a kept store, its last runs dated now, so that the engine's runner runs no job of
// its own during the benchmark.
bool copy_store(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(store::store_file(to).c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db,
                         "UPDATE upkeep_runs SET started_at = strftime('%Y-%m-%dT%H:%M:%SZ','now'),"
                         " ended_at = strftime('%Y-%m-%dT%H:%M:%SZ','now')",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The writers and the searches, each every kEvery, while the phase runs.
class Load {
 public:
  Load(bench::EngineProcess& engine, const fs::path& exe, const fs::path& home)
      : engine_(engine), exe_(exe), home_(home) {}

  // Starts the load; the figures go to `into` until the next phase().
  void start() {
    http_ = std::thread([this] { http(); });
    mcp_ = std::thread([this] { mcp(); });
  }
  struct Figures {
    std::vector<double> writes, mcp_writes, searches;
  };
  // Ends the phase under way: its figures.
  Figures phase() {
    std::lock_guard lock(mu_);
    return std::exchange(now_, {});
  }
  void stop() {
    stop_ = true;
    http_.join();
    mcp_.join();
  }

 private:
  void http() {
    for (int n = 0; !stop_; ++n) {
      const auto t0 = Clock::now();
      const std::string word = bench::Corpus::rare_word(n) + " " + bench::Corpus::common_word(n);
      const double w = engine_.post(
          "/api/memory/smart-store",
          json{{"content", "Note de charge " + std::to_string(n) + " : " + word}}.dump());
      const double s =
          engine_.post("/api/memory/search", json{{"query", word}, {"limit", 10}}.dump());
      {
        std::lock_guard lock(mu_);
        now_.writes.push_back(w);
        now_.searches.push_back(s);
      }
      std::this_thread::sleep_until(t0 + kEvery);
    }
  }
  void mcp() {
    bench::Mcp client(exe_, home_);
    for (int i = 0; !stop_; ++i) {
      const auto t0 = Clock::now();
      auto reply =
          client.call_tool(i + 1, "memory_store",
                           {{"content", "Un assistant retient la note " + std::to_string(i) +
                                            " : " + bench::Corpus::two_words(i)}});
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (!reply.contains("result") || reply["result"].value("isError", false)) {
        ++failures;
        std::fprintf(stderr, "  FAILED memory_store: %s\n", reply.dump().substr(0, 300).c_str());
      }
      {
        std::lock_guard lock(mu_);
        now_.mcp_writes.push_back(ms);
      }
      std::this_thread::sleep_until(t0 + kEvery);
    }
  }

  bench::EngineProcess& engine_;
  fs::path exe_, home_;
  std::atomic<bool> stop_{false};
  std::thread http_, mcp_;
  std::mutex mu_;
  Figures now_;

 public:
  std::atomic<int> failures{0};
};

void report(const char* when, const Load::Figures& f) {
  bench::report(std::string("smart-store, ") + when, f.writes);
  bench::report(std::string("memory_store (MCP), ") + when, f.mcp_writes);
  bench::report(std::string("search, ") + when, f.searches);
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

constexpr const char* kLiveUnwoven =
    "SELECT count(*) FROM memories m WHERE m.archived = 0 AND NOT EXISTS"
    " (SELECT 1 FROM memory_woven w WHERE w.seq = m.seq)";

// The runner's weaving of a store without links, from the engine's start.
bool first_start(const fs::path& exe, const fs::path& home) {
  bench::EngineProcess engine(exe, home);
  if (!engine.ready()) return std::fprintf(stderr, "the engine did not start\n"), false;
  const auto started = Clock::now();
  Load load(engine, exe, home);
  load.start();
  std::this_thread::sleep_for(kQuiet);
  const auto quiet = load.phase();
  // The runner's first look comes 2 minutes after the start.
  const int64_t unwoven = count_in(home, kLiveUnwoven);
  Clock::time_point weaving{};
  const double cpu_before = engine.cpu_ms();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int64_t left = count_in(home, kLiveUnwoven);
    if (left < 0) continue;
    if (weaving == Clock::time_point{} && left < unwoven) weaving = Clock::now();
    if (left == 0) break;
  }
  const double woven_in = seconds_since(weaving);
  const auto busy = load.phase();
  const double cpu = (engine.cpu_ms() - cpu_before) / 1000;
  load.stop();
  std::printf(
      "  first start: %lld memories without links woven in %.1f s (from the runner's first look,"
      " %.0f s after the start), engine processor time %.1f s, %.3f ms per memory   load %.1f\n",
      static_cast<long long>(unwoven), woven_in,
      std::chrono::duration<double>(weaving - started).count(), cpu,
      cpu * 1000 / static_cast<double>(std::max<int64_t>(unwoven, 1)), load_average());
  report("quiet", quiet);
  report("during the weaving", busy);
  return load.failures == 0;
}

// The nightly job through `vorlo-core upkeep --now` beside serve.
bool nightly(const fs::path& exe, const fs::path& home, int size) {
  bench::EngineProcess engine(exe, home);
  if (!engine.ready()) return std::fprintf(stderr, "the engine did not start\n"), false;
  engine.post("/api/settings/night-shift", R"({"apply_destructive": true})");
  Load load(engine, exe, home);
  load.start();
  std::this_thread::sleep_for(kQuiet);
  const auto quiet = load.phase();

  const auto start = Clock::now();
  const fs::path printed = home / "upkeep.out";
  const pid_t job = fork();
  if (job == 0) {
    setenv("VORLO_HOME", home.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): the child alone
    std::freopen(printed.c_str(), "w", stdout);
    std::freopen((home / "upkeep.log").c_str(), "w", stderr);
    execl(exe.c_str(), exe.c_str(), "upkeep", "--now", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  const double engine_cpu_before = engine.cpu_ms();
  while (wait4(job, &status, 0, &usage) != job) {
  }
  const double wall = seconds_since(start);
  const auto busy = load.phase();
  load.stop();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) std::printf("  FAILED: vorlo-core upkeep --now ended with status %d\n", status);
  std::printf(
      "  nightly job (destructive): %.1f s in all, %.1f s processor, %.3f ms processor per memory"
      "   load %.1f\n",
      wall, cpu, cpu * 1000 / size, load_average());
  std::ifstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("coût, ") || line.find("changement") != std::string::npos)
      std::printf("    %s\n", line.c_str());
  std::printf("  engine processor time meanwhile %.1f s\n",
              (engine.cpu_ms() - engine_cpu_before) / 1000);
  report("quiet", quiet);
  report("during the job", busy);
  return ok && load.failures == 0;
}

}  // namespace

int main(int argc, char** argv) try {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  const fs::path exe = bench::engine_under_test(argv[0]);
  const char* kept_env = std::getenv("VORLO_BENCH_STORES");
  const fs::path kept = kept_env && *kept_env ? fs::path(kept_env) : fs::path();
  const char* first_env = std::getenv("VORLO_BENCH_FIRST_START");
  const bool first_wanted = !(first_env && std::string(first_env) == "0");
  const fs::path work =
      fs::temp_directory_path() / ("vorlo-upkeep-bench-" + std::to_string(getpid()));
  bool ok = true;
  // 1M only when asked: seeding it through the importer and weaving it take over an hour here.
  const char* sizes_env = std::getenv("VORLO_BENCH_SIZES");
  const auto sizes = argc > 1 || (sizes_env && *sizes_env) ? bench::bench_sizes(argc, argv)
                                                           : std::vector<int>{100000};
  for (int size : sizes) {
    std::printf("%d memories\n", size);
    std::fflush(stdout);
    const fs::path seeded = (kept.empty() ? work : kept) / (std::to_string(size) + "-seeded");
    const fs::path woven = (kept.empty() ? work : kept) / (std::to_string(size) + "-woven");
    const fs::path home = work / "home";
    if (!fs::exists(store::store_file(seeded))) {
      const auto t0 = Clock::now();
      // Seeded apart, then named: a seeding stopped half way is never taken for a seeded store.
      const fs::path seeding = seeded.string() + ".seeding";
      fs::remove_all(seeding);
      fs::create_directories(seeding);
      if (!seed(seeding, size)) return 1;
      fs::rename(seeding, seeded);
      std::printf("  seeded through the import route in %.1f s   load %.1f\n", seconds_since(t0),
                  load_average());
    }
    const bool first = first_wanted || !fs::exists(store::store_file(woven));
    if (first) {
      if (!copy_store(seeded, home)) return 1;
      ok = first_start(exe, home) && ok;
      if (!copy_store(home, woven)) return 1;
    }
    if (!copy_store(woven, home)) return 1;
    ok = nightly(exe, home, size) && ok;
    std::printf("  failed replies: %d\n", bench::EngineProcess::failures());
    std::fflush(stdout);
    if (kept.empty()) fs::remove_all(work);
  }
  fs::remove_all(work);
  return ok && bench::EngineProcess::failures() == 0 ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "upkeep_bench: %s\n", e.what());
  return 1;
}
