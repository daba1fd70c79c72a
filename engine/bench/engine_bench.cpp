// Engine figures at 10,000, 100,000 and 1,000,000 memories (or the sizes given as arguments or
// in VORLO_BENCH_SIZES, "10000,100000"), through a real vorlo-core on one keep-alive connection:
// stats, projects, smart-store, list, graph, every class of search (each query asked once: a
// round never repeats one), the first search after a write, import and export (with the memory
// the export takes), resident memory after that workload, and the start of the MCP server.
// Searches print the engine's processor time beside the wall time. The store is seeded through
// the import route, as a user's is (its rate is printed). Prints p50 and p95; every reply's
// status is checked, and the program fails when one is not 200. VORLO_BENCH_HOME names a data
// folder to keep between runs: its seeded memories are reused and only the missing ones are
// added. VORLO_BENCH_ENGINE names another vorlo-core to measure (an older build, for a
// before/after). VORLO_BENCH_ONLY=search or =graph measures the searches or the graph alone. A
// fresh store starts with the facts of the relevance benchmark (bench_relevance.h), its oldest
// memories; its figures follow the searches'.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_engine.h"
#include "bench/bench_graph.h"
#include "bench/bench_relevance.h"
#include "serve/schema_modules.h"
#include "store/store.h"

namespace {

using nlohmann::json;
using vorlo::bench::Corpus;
using vorlo::bench::EngineProcess;
using vorlo::bench::report;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// VORLO_BENCH_ROUNDS (default 5) scales every count of runs.
int kRounds = 5;
std::string gOnly;  // VORLO_BENCH_ONLY: "search" or "graph" alone
constexpr int kImportItems = 1000;

double since_ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::vector<int> sizes_from(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(i > 1 ? "," : "") + argv[i];
  if (text.empty())
    if (const char* env = std::getenv("VORLO_BENCH_SIZES")) text = env;
  if (text.empty()) text = "10000,100000,1000000";
  std::vector<int> out;
  std::stringstream ss(text);
  for (std::string part; std::getline(ss, part, ',');)
    if (!part.empty()) out.push_back(std::stoi(part));
  return out;
}

// Seeded memories are "m<n>", from 0 up.
int seeded(const fs::path& home) {
  auto store = vorlo::store::Store::open(home, vorlo::serve::schema_modules(), 1);
  if (!store) return 0;
  auto db = (*store)->acquire();
  if (!db) return 0;
  auto n = vorlo::store::query_int(*db, "SELECT count(*) FROM memories WHERE id GLOB 'm[0-9]*'");
  return n ? static_cast<int>(*n) : 0;
}

// Memories [from, to) through the import route of an engine of its own, in requests of
// kImportBatch, the facts of the relevance benchmark first on a new store.
bool seed(const fs::path& exe, const fs::path& home, int from, int to) {
  EngineProcess e(exe, home);
  if (!e.ready()) {
    std::fprintf(stderr, "seed: the engine did not start\n");
    return false;
  }
  constexpr int kImportBatch = 10000;
  const int failures = EngineProcess::failures();
  const double cpu0 = e.cpu_ms();
  auto t0 = Clock::now();
  auto send = [&](const json& items) {
    e.post("/api/memory/import", json{{"data", items}, {"overwrite", false}}.dump());
    return EngineProcess::failures() == failures;
  };
  if (from == 0) {
    json facts = json::array();
    for (const auto& fact : vorlo::bench::relevance_facts())
      facts.push_back(vorlo::store::to_json(fact));
    if (!send(facts)) return false;
  }
  for (int start = from; start < to; start += kImportBatch) {
    json items = json::array();
    for (int n = start; n < std::min(to, start + kImportBatch); ++n)
      items.push_back(vorlo::store::to_json(Corpus::memory(n)));
    if (!send(items)) return false;
  }
  const double ms = since_ms(t0), cpu = e.cpu_ms() - cpu0;
  std::printf(
      "seeded %d memories through /memory/import in %.1f s (%.0f memories/s, %.3f ms of the"
      " engine's processor time each)\n",
      to - from, ms / 1000, (to - from) / (ms / 1000), cpu / (to - from));
  return true;
}

std::string search_body(const std::string& q, int limit) {
  return json{{"query", q}, {"project", nullptr}, {"limit", limit}}.dump();
}

// Wall and processor times of searches.
struct Times {
  std::vector<double> wall, cpu;
  size_t found = 0;
  void search(EngineProcess& e, const std::string& q, int limit) {
    std::string body;
    const double cpu0 = e.cpu_ms();
    wall.push_back(e.post("/api/memory/search", search_body(q, limit), &body));
    cpu.push_back(e.cpu_ms() - cpu0);
    auto j = json::parse(body, nullptr, false);
    if (j.is_object() && j["memories"].is_array()) found += j["memories"].size();
  }
  void print(const std::string& name) const {
    char label[96];
    std::snprintf(
        label, sizeof label, "search: %s (%.1f found)", name.c_str(),
        static_cast<double>(found) / static_cast<double>(std::max<size_t>(1, wall.size())));
    report(label, wall);
    report("  processor time of the engine", cpu);
  }
};

bool facts_are_oldest(const fs::path& home) {
  auto db =
      vorlo::store::Db::open(vorlo::store::store_file(home), vorlo::store::Db::Access::ReadOnly);
  if (!db) return false;
  auto newest_fact =
      vorlo::store::query_int(*db, "SELECT max(seq) FROM memories WHERE id GLOB 'fact-*'");
  auto oldest_other =
      vorlo::store::query_int(*db, "SELECT min(seq) FROM memories WHERE id NOT GLOB 'fact-*'");
  return newest_fact && oldest_other && *newest_fact > 0 && *newest_fact < *oldest_other;
}

// Sentences are what assistants ask (8 results); words are typed in the dashboard (20).
int limit_of(const std::string& cls) { return cls.find("sentence") != std::string::npos ? 8 : 20; }

void measure_searches(EngineProcess& e, const fs::path& home) {
  constexpr int kPerRound = 20;
  auto classes = vorlo::bench::query_classes();
  std::vector<double> floor;
  floor.reserve(10 * kRounds);
  for (int i = 0; i < 10 * kRounds; ++i)
    floor.push_back(e.post("/api/memory/search", search_body(" ", 20)));
  report("search of no word (the HTTP exchange)", floor);
  // The first pass meets cold connections and pages; it is reported on its own line so that
  // the figures per class are of a running engine.
  Times first;
  for (const auto& cls : classes) first.search(e, cls.query(1000000), limit_of(cls.name));
  first.print("first pass after start");
  for (const auto& cls : classes) {
    Times t;
    for (int n = 0; n < kRounds * kPerRound; ++n) t.search(e, cls.query(n), limit_of(cls.name));
    t.print(cls.name);
  }
  // A memory stored, then an assistant's sentence: the store has changed since the last search.
  Times after;
  std::vector<double> stored;
  for (int n = 0; n < kRounds * kPerRound; ++n) {
    json note = {{"content", Corpus::new_note(n)}, {"type", "note"}};
    stored.push_back(e.post("/api/memory/smart-store", note.dump()));
    after.search(e, Corpus::sentence(500000 + n, n % 2 == 0), 8);
  }
  report("smart-store before the search", stored);
  after.print("first sentence after a write");
  if (facts_are_oldest(home))
    vorlo::bench::measure_relevance(e, home);
  else
    std::printf("  relevance: the store's oldest memories are not the facts (seed a new store)\n");
}

void measure_export(EngineProcess& e, int rounds) {
  std::vector<double> ms;
  long grown = 0;
  size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    long before = e.rss_kb();
    e.reset_peak();
    std::string body;
    ms.push_back(e.get("/api/memory/export?include_archived=false", &body));
    grown = std::max(grown, e.peak_kb() - before);
    bytes = body.size();
  }
  report("export (" + std::to_string(bytes / 1000000) + " MB)", ms);
  std::printf("  %-34s %ld kB\n", "memory the export took (peak)", grown);
}

void measure(const fs::path& exe, const fs::path& home, int total) {
  EngineProcess e(exe, home);
  if (!e.ready()) {
    std::fprintf(stderr, "the engine did not start\n");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): the bench ends from its only thread
  }
  std::printf("%d memories\n", total);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("  %-34s %ld kB\n", "idle RSS", e.rss_kb());
  if (gOnly == "search") {
    measure_searches(e, home);
    return;
  }

  if (gOnly == "graph") {
    vorlo::bench::measure_graph(e, kRounds);
    return;
  }

  std::vector<double> stats, projects, store, list;
  for (int i = 0; i < 10 * kRounds; ++i) stats.push_back(e.get("/api/memory/stats"));
  for (int i = 0; i < 10 * kRounds; ++i) projects.push_back(e.get("/api/projects"));
  for (int i = 0; i < 6 * kRounds; ++i) {
    json body = {{"content", "Le rendez-vous chez le dentiste est mardi " + std::to_string(i)},
                 {"type", "note"},
                 {"extra_tags", json::array()},
                 {"force_project", nullptr}};
    store.push_back(e.post("/api/memory/smart-store", body.dump()));
  }
  for (int i = 0; i < 4 * kRounds; ++i)
    list.push_back(e.get("/api/memory/list?limit=100&sort_by=date"));
  report("stats", stats);
  report("projects", projects);
  report("smart-store", store);
  report("list (limit 100)", list);
  vorlo::bench::measure_graph(e, kRounds);
  measure_searches(e, home);

  json items = json::array();
  static int imported = 0;
  for (int i = 0; i < kImportItems; ++i, ++imported) {
    auto m = Corpus::memory(imported);
    m.id = "i" + std::to_string(::getpid()) + "-" + std::to_string(imported);
    items.push_back(vorlo::store::to_json(m));
  }
  std::vector<double> import = {
      e.post("/api/memory/import", json{{"data", items}, {"overwrite", false}}.dump())};
  report("import of 1,000 through the API", import);
  measure_export(e, total >= 1000000 ? 2 : 3);

  std::printf("  %-34s %ld kB\n", "RSS after that workload", e.rss_kb());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf("  %-34s %ld kB\n", "RSS one second later", e.rss_kb());

  std::vector<double> mcp;
  for (int i = 0; i < 4 * kRounds; ++i) {
    double ms = vorlo::bench::mcp_start_ms(exe, home);
    if (ms < 0) {
      std::fprintf(stderr, "  FAILED: vorlo-core mcp did not answer tools/list\n");
      std::exit(1);  // NOLINT(concurrency-mt-unsafe): the bench ends from its only thread
    }
    mcp.push_back(ms);
  }
  report("MCP spawn to tools/list", mcp);
}

}  // namespace

int main(int argc, char** argv) try {
  fs::path exe = fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "vorlo-core";
  if (const char* other = std::getenv("VORLO_BENCH_ENGINE"); other && *other) exe = other;
  if (const char* rounds = std::getenv("VORLO_BENCH_ROUNDS"); rounds && *rounds)
    kRounds = std::max(1, std::atoi(rounds));
  if (const char* only = std::getenv("VORLO_BENCH_ONLY")) gOnly = only;
  const char* kept = std::getenv("VORLO_BENCH_HOME");
  fs::path home = kept && *kept
                      ? fs::path(kept)
                      : fs::temp_directory_path() / ("vorlo-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  auto sizes = sizes_from(argc, argv);
  std::sort(sizes.begin(), sizes.end());
  int have = seeded(home);
  for (int size : sizes) {
    if (size > have && !seed(exe, home, have, size)) return 1;
    have = std::max(have, size);
    measure(exe, home, have);
  }
  if (!kept || !*kept) fs::remove_all(home);
  if (EngineProcess::failures() > 0) {
    std::printf("%d replies were not 200\n", EngineProcess::failures());
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "engine_bench: %s\n", e.what());
  return 1;
}
