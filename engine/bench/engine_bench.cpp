// Engine figures at 10,000, 100,000 and 1,000,000 memories (or the sizes given as arguments or
// in VORLO_BENCH_SIZES, "10000,100000"), through a real vorlo-core on one keep-alive connection:
// stats, projects, smart-store, list, graph, every class of search, import and export (with the
// memory the export takes), resident memory after that workload, and the start of the MCP
// server. Prints p50 and p95 over several rounds; every reply's status is checked, and the
// program fails when one is not 200. VORLO_BENCH_HOME names a data folder to keep between runs:
// its seeded memories are reused and only the missing ones are added. VORLO_BENCH_ENGINE names
// another vorlo-core to measure (an older build, for a before/after). VORLO_BENCH_ONLY=search
// or =graph measures the searches or the graph alone. A fresh store starts with the facts of the
// relevance benchmark (bench_relevance.h), its oldest memories; its figures follow the searches'.
// Beside each class, the same queries through memories::search in this process, and beside the
// rare and absent words as bare FTS5 queries (prepared, stepped and finalized) on the same store.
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
#include "store/search_counts.h"
#include "store/search_memories.h"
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

// Memories [from, to) straight into the store, in large transactions.
bool seed(const fs::path& home, Corpus& corpus, int from, int to) {
  auto store = vorlo::store::Store::open(home, vorlo::serve::schema_modules(), 1);
  if (!store) {
    std::fprintf(stderr, "store: %s\n", store.error().c_str());
    return false;
  }
  auto db = (*store)->acquire();
  if (!db) {
    std::fprintf(stderr, "store: %s\n", db.error().c_str());
    return false;
  }
  // A large page cache: the indexes of a million rows are written in random order.
  (void)(*db)->exec("PRAGMA cache_size=-524288");
  auto t0 = Clock::now();
  if (from == 0)
    for (const auto& fact : vorlo::bench::relevance_facts())
      if (auto m = vorlo::store::memories::insert(*db, fact); !m) {
        std::fprintf(stderr, "seed: %s\n", m.error().c_str());
        return false;
      }
  constexpr int kBatch = 50000;
  for (int start = from; start < to; start += kBatch) {
    auto r = (*db)->write([&]() -> vorlo::Result<void> {
      for (int n = start; n < std::min(to, start + kBatch); ++n) {
        auto m = vorlo::store::memories::insert(*db, corpus.memory(n));
        if (!m) return vorlo::fail(m.error());
      }
      return {};
    });
    if (!r) {
      std::fprintf(stderr, "seed: %s\n", r.error().c_str());
      return false;
    }
  }
  double ms = since_ms(t0);
  std::printf("seeded %d memories into the store in %.1f s (%.0f memories/s)\n", to - from,
              ms / 1000, (to - from) / (ms / 1000));
  return true;
}

std::string search_body(const std::string& q) {
  return json{{"query", q}, {"project", nullptr}, {"limit", 20}}.dump();
}

// The same queries through memories::search in this process (the engine's work without the
// HTTP exchange): as the first search after a write (the connection's counts of the words
// dropped: store/search_counts.h) and again; for the rare and absent words, beside them straight
// to the index, each prepared, stepped and finalized.
void measure_in_process(const fs::path& home, const vorlo::bench::QueryClass& cls, bool bare) {
  auto db =
      vorlo::store::Db::open(vorlo::store::store_file(home), vorlo::store::Db::Access::ReadOnly);
  if (!db) return;
  std::vector<double> plain, after_write, again;
  auto search = [&](const std::string& q, std::vector<double>& into) {
    auto t0 = Clock::now();
    bool ok =
        vorlo::store::memories::search(*db, {.text = q, .project = "", .limit = 8}).has_value();
    into.push_back(since_ms(t0));
    return ok;
  };
  for (int round = 0; round < kRounds; ++round)
    for (const auto& q : cls.queries)
      for (int rep = 0; rep < 2; ++rep) {
        if (bare) {
          auto t0 = Clock::now();
          auto st = db->prepare(
              "SELECT rowid FROM memories_fts WHERE memories_fts MATCH ?1 ORDER BY rowid DESC "
              "LIMIT 20");
          if (!st) return;
          st->bind(1, "\"" + q + "\"");
          while (st->next().value_or(false)) {
          }
          plain.push_back(since_ms(t0));
        }
        vorlo::store::MatchCounts::forget(*db);
        if (!search(q, after_write) || !search(q, again)) return;
      }
  if (bare) report("  bare FTS5 query, same words", plain);
  report("  memories::search in process, after a write", after_write);
  report("  memories::search in process, again", again);
}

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

void measure_searches(EngineProcess& e, const fs::path& home, Corpus& corpus) {
  // The first pass meets cold connections and pages; it is reported on its own line so that
  // the figures per class are of a running engine.
  auto classes = vorlo::bench::query_classes(corpus);
  std::vector<double> floor;
  floor.reserve(10 * kRounds);
  for (int i = 0; i < 10 * kRounds; ++i)
    floor.push_back(e.post("/api/memory/search", search_body(" ")));
  report("search of no word (the HTTP exchange)", floor);
  std::vector<double> first;
  for (const auto& cls : classes)
    for (const auto& q : cls.queries) first.push_back(e.post("/api/memory/search", search_body(q)));
  report("search: first pass after start", first);
  for (const auto& cls : classes) {
    std::vector<double> ms;
    size_t found = 0;
    for (int round = 0; round < kRounds; ++round)
      for (const auto& q : cls.queries)
        for (int rep = 0; rep < 2; ++rep) {
          std::string body;
          ms.push_back(e.post("/api/memory/search", search_body(q), &body));
          auto j = json::parse(body, nullptr, false);
          if (j.is_object() && j["memories"].is_array()) found += j["memories"].size();
        }
    char label[96];
    std::snprintf(label, sizeof label, "search: %s (%.1f found)", cls.name.c_str(),
                  static_cast<double>(found) / static_cast<double>(ms.size()));
    report(label, ms);
    measure_in_process(home, cls, cls.name == "a rare word" || cls.name == "an absent word");
  }
  if (facts_are_oldest(home))
    vorlo::bench::measure_relevance(e);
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

void measure(const fs::path& exe, const fs::path& home, Corpus& corpus, int total) {
  EngineProcess e(exe, home);
  if (!e.ready()) {
    std::fprintf(stderr, "the engine did not start\n");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): the bench ends from its only thread
  }
  std::printf("%d memories\n", total);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("  %-34s %ld kB\n", "idle RSS", e.rss_kb());
  if (gOnly == "search") {
    measure_searches(e, home, corpus);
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
  measure_searches(e, home, corpus);

  json items = json::array();
  static int imported = 0;
  for (int i = 0; i < kImportItems; ++i, ++imported) {
    auto m = corpus.memory(imported);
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
  Corpus corpus;
  auto sizes = sizes_from(argc, argv);
  std::sort(sizes.begin(), sizes.end());
  int have = seeded(home);
  for (int size : sizes) {
    if (size > have && !seed(home, corpus, have, size)) return 1;
    have = std::max(have, size);
    measure(exe, home, corpus, have);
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
