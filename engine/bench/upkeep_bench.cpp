// The nightly job at 100,000 and 1,000,000 memories (or the sizes given as arguments or in
// VORLO_BENCH_SIZES): a store seeded with the benchmark corpus, one memory in 50 planted again
// as an exact or a near copy, all of them long unconsulted; `vorlo-core upkeep --now` in the
// destructive mode beside a running `vorlo-core serve`, its wall and processor time, and the
// latencies of the users' writes (smart-store) and searches meanwhile, against the same before
// the job. Every reply's status is checked.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_engine.h"
#include "serve/schema_modules.h"
#include "store/memories.h"
#include "store/store.h"

namespace fs = std::filesystem;
using namespace vorlo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSeedBatch = 5000;
constexpr int kCopyEvery = 50;

std::vector<int> sizes_from(int argc, char** argv) {
  std::string text = "100000,1000000";
  if (const char* env = std::getenv("VORLO_BENCH_SIZES")) text = env;
  if (argc > 1) {
    text.clear();
    for (int i = 1; i < argc; ++i) text += std::string(i > 1 ? "," : "") + argv[i];
  }
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}

bool seed(const fs::path& home, int size) {
  auto store = store::Store::open(home, serve::schema_modules(), 1);
  if (!store) return std::fprintf(stderr, "store: %s\n", store.error().c_str()), false;
  auto db = (*store)->acquire();
  if (!db) return false;
  for (int at = 0; at < size; at += kSeedBatch) {
    auto r = (*db)->write([&]() -> Result<void> {
      for (int n = at; n < std::min(size, at + kSeedBatch); ++n) {
        store::Memory m = bench::Corpus::memory(n);
        m.created_at = "2024-06-01T08:00:00Z";
        if (n % kCopyEvery == kCopyEvery - 1) {
          store::Memory copy = bench::Corpus::memory(n - 7);
          m.content = n % 2 ? copy.content : "Le " + copy.content + ".";
          m.project = copy.project;
        }
        TRY(store::memories::insert(**db, m));
      }
      return {};
    });
    if (!r) return std::fprintf(stderr, "seed: %s\n", r.error().c_str()), false;
  }
  // Long unconsulted: what the stale archiving finds.
  return (*db)
      ->exec(
          "UPDATE memory_use SET arrived_at = '2024-06-01T08:00:00Z',"
          " consulted_at = '2024-06-01T08:00:00Z'")
      .has_value();
}

struct Load {
  std::vector<double> writes, searches;
};

void one_round(bench::EngineProcess& engine, int n, Load& load) {
  const std::string word = bench::Corpus::rare_word(n) + " " + bench::Corpus::common_word(n);
  load.writes.push_back(engine.post(
      "/api/memory/smart-store",
      nlohmann::json{{"content", "Note de charge " + std::to_string(n) + " : " + word}}.dump()));
  load.searches.push_back(
      engine.post("/api/memory/search", nlohmann::json{{"query", word}, {"limit", 10}}.dump()));
}

}  // namespace

int main(int argc, char** argv) try {
  const fs::path exe = fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "vorlo-core";
  for (int size : sizes_from(argc, argv)) {
    const fs::path home =
        fs::temp_directory_path() / ("vorlo-upkeep-bench-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::printf("%d memories\n", size);
    const auto seed_start = Clock::now();
    if (!seed(home, size)) return 1;
    std::printf("  seeded in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - seed_start).count());
    std::fflush(stdout);

    bench::EngineProcess engine(exe, home);
    if (!engine.ready()) return std::fprintf(stderr, "the engine did not start\n"), 1;
    engine.post("/api/settings/night-shift", R"({"apply_destructive": true})");
    Load quiet, busy;
    for (int n = 0; n < 200; ++n) one_round(engine, n, quiet);

    const auto start = Clock::now();
    const pid_t job = fork();
    if (job == 0) {
      setenv("VORLO_HOME", home.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): the child alone
      std::freopen("/dev/null", "w", stdout);
      std::freopen((home / "upkeep.log").c_str(), "w", stderr);
      execl(exe.c_str(), exe.c_str(), "upkeep", "--now", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    const double engine_cpu_before = engine.cpu_ms();
    for (int n = 200;; ++n) {
      const pid_t done = wait4(job, &status, WNOHANG, &usage);
      if (done == job) break;
      one_round(engine, n, busy);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    double load[3] = {};
    getloadavg(load, 3);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::printf("  FAILED: vorlo-core upkeep --now ended with status %d\n", status);
    std::printf(
        "  nightly job (destructive)          %8.1f s wall   %8.1f s processor   load %.1f\n", wall,
        cpu, load[0]);
    std::printf("  engine processor time meanwhile    %8.1f s\n",
                (engine.cpu_ms() - engine_cpu_before) / 1000);
    bench::report("smart-store, quiet", quiet.writes);
    bench::report("smart-store, during the job", busy.writes);
    bench::report("search, quiet", quiet.searches);
    bench::report("search, during the job", busy.searches);
    std::printf("  failed replies: %d\n", bench::EngineProcess::failures());
    std::fflush(stdout);
    fs::remove_all(home);
  }
  return bench::EngineProcess::failures() == 0 ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "upkeep_bench: %s\n", e.what());
  return 1;
}
