// Prints the speed of an import through `POST /api/memory/import` of a real engine (memories a
// second, and the engine's processor time per memory) beside a bare FTS5 table (unicode61) built
// here over the same items, at 100k and 1M memories (make bench). `import_bench 100000`,
// VORLO_BENCH_SIZES; VORLO_BENCH_ENGINE names another vorlo-core to measure;
// VORLO_BENCH_IMPORT_CHUNK sets the memories per request (10,000).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ranges>
#include <string>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_engine.h"
#include "bench/serve_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// The name the engine gives its upkeep runner's thread.
constexpr const char* kUpkeepThread = "vorlo-upkeep";

double since_s(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

// Processor time of the engine's threads named `name` so far, in ms (schedstat, as cpu_ms()).
double threads_cpu_ms(pid_t pid, const std::string& name) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    std::ifstream in(task.path() / "schedstat");
    double run = 0;
    if (comm == name && in >> run) ns += run;
  }
  return ns / 1e6;
}

// The request body of the import of memories [from, to).
std::string import_body(vorlo::bench::Corpus& corpus, int from, int to) {
  json items = json::array();
  for (int n = from; n < to; ++n) items.push_back(vorlo::store::to_json(corpus.memory(n)));
  return json{{"data", std::move(items)}, {"overwrite", false}}.dump();
}

struct Built {
  double wall_s = 0;
  double cpu_ms = 0;
};

// The same items into a bare FTS5 table, one transaction per request's worth, in this thread.
Built bare_fts5(const fs::path& file, int size, int chunk) {
  sqlite3* db = nullptr;
  Built b;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return b;
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE VIRTUAL TABLE f USING fts5(content, tags, project,"
               " tokenize='unicode61 remove_diacritics 2');",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO f(content, tags, project) VALUES (?1, ?2, ?3)", -1, &ins,
                     nullptr);
  vorlo::bench::Corpus corpus;
  std::vector<vorlo::store::Memory> items;
  items.reserve(static_cast<size_t>(chunk));
  double cpu = 0;
  for (int from = 0; from < size; from += chunk) {
    items.clear();
    for (int n = from; n < std::min(size, from + chunk); ++n) items.push_back(corpus.memory(n));
    // The items' making is left out.
    const double c0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& m : items) {
      const std::string tags = json(m.tags).dump();
      sqlite3_bind_text(ins, 1, m.content.data(), static_cast<int>(m.content.size()),
                        SQLITE_STATIC);
      sqlite3_bind_text(ins, 2, tags.data(), static_cast<int>(tags.size()), SQLITE_STATIC);
      sqlite3_bind_text(ins, 3, m.project.data(), static_cast<int>(m.project.size()),
                        SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    cpu += thread_cpu_ms() - c0;
    b.wall_s += since_s(t0);
  }
  b.cpu_ms = cpu;
  sqlite3_finalize(ins);
  sqlite3_close(db);
  return b;
}

void measure(const fs::path& exe, int size, int chunk) {
  const fs::path home =
      fs::temp_directory_path() /
      ("vorlo-import-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size));
  fs::create_directories(home);
  std::printf("%d memories, %d to a request, load %s\n", size, chunk, load_average().c_str());
  Built engine_run;
  double upkeep_ms = 0;
  {
    vorlo::bench::EngineProcess engine(exe, home);
    if (!engine.ready()) {
      std::printf("  the engine wrote no port\n");
      return;
    }
    vorlo::bench::Corpus corpus;
    const double cpu0 = engine.cpu_ms();
    const double upkeep0 = threads_cpu_ms(engine.pid(), kUpkeepThread);
    int imported = 0;
    for (int from = 0; from < size; from += chunk) {
      const std::string body = import_body(corpus, from, std::min(size, from + chunk));
      std::string reply;
      const auto t0 = Clock::now();
      engine.post("/api/memory/import", body, &reply);
      engine_run.wall_s += since_s(t0);
      auto answer = json::parse(reply, nullptr, false);
      if (answer.is_object()) imported += answer.value("imported", 0);
    }
    engine_run.cpu_ms = engine.cpu_ms() - cpu0;
    upkeep_ms = threads_cpu_ms(engine.pid(), kUpkeepThread) - upkeep0;
    if (imported != size) std::printf("  imported %d of %d\n", imported, size);
  }
  const Built bare = bare_fts5(home / "bare-fts5.db", size, chunk);
  auto line = [&](const char* what, const Built& b) {
    std::printf("  %-28s %8.0f memories/s %8.1f µs of processor time a memory\n", what,
                size / b.wall_s, b.cpu_ms * 1e3 / size);
  };
  line("import through the engine", engine_run);
  line("bare FTS5 (unicode61)", bare);
  // The upkeep runner weaves the new memories meanwhile, on its own thread.
  std::printf(
      "  of the engine's time, the upkeep runner's (weaving the new memories) %.1f s,"
      " %.1f µs a memory\n",
      upkeep_ms / 1e3, upkeep_ms * 1e3 / size);
  std::printf(
      "  processor time a memory: engine / bare FTS5 = %.2f, the import alone %.2f, load %s\n",
      engine_run.cpu_ms / bare.cpu_ms, (engine_run.cpu_ms - upkeep_ms) / bare.cpu_ms,
      load_average().c_str());
  fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) try {
  const fs::path exe = vorlo::bench::engine_under_test(argv[0]);
  const std::vector<int> sizes = vorlo::bench::bench_sizes(argc, argv);
  int chunk = 10000;
  if (const char* env = std::getenv("VORLO_BENCH_IMPORT_CHUNK"); env && std::atoi(env) > 0)
    chunk = std::atoi(env);
  for (int size : sizes) measure(exe, size, chunk);
  if (vorlo::bench::EngineProcess::failures() > 0) {
    std::printf("%d replies were not 200\n", vorlo::bench::EngineProcess::failures());
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "import_bench: %s\n", e.what());
  return 1;
}
