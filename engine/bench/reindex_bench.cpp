// Prints, for a store written by an older program (its index read through unicode61), how long
// the engine takes to write its port, how fast it answers while the index is rebuilt beside it,
// and when the rebuild ends (make bench). `reindex_bench 100000 1000000`, VORLO_BENCH_SIZES;
// VORLO_BENCH_ENGINE names another vorlo-core to measure.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/serve_process.h"
#include "serve/schema_modules.h"
#include "store/migrations.h"
#include "store/store.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds since t0 on the steady clock.
double since_ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// `size` records and their unicode61 index, as the program before vorlo_words left them.
bool make_older_store(const fs::path& home, int size) {
  // Opened directly, before any engine runs on the folder.
  auto db = vorlo::store::Db::open(home / vorlo::store::kStoreFileName);
  if (!db) return false;
  vorlo::store::MigrationRegistry older;
  // Keeps every schema step whose name does not start with "search.", so the store is migrated up
  // to the newer search steps and no further.
  for (const auto& step : vorlo::serve::schema_modules().steps())
    if (step.name.rfind("search.", 0) != 0) older.add({step});
  if (!vorlo::store::migrate(*db, older)) return false;
  // Runs in one transaction: a recursive count from 1 to size makes size rows (size 3 gives ids
  // m1, m2, m3), and the full-text table is filled from them with seq as rowid.
  auto r = db->exec(
      "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(size) +
      ") INSERT INTO memories(id, content, project, created_at)"
      " SELECT 'm' || i, 'Le projet ' || (i % 997) || ' a migré ses chevaux vers la base '"
      " || (i % 31) || ' pour ' || i, 'projet-' || (i % 13), '2025-01-01T00:00:00Z' FROM n;"
      "INSERT INTO memories_fts(rowid, content, tags, project)"
      " SELECT seq, content, tags, project FROM memories; COMMIT;");
  if (!r) std::fprintf(stderr, "store: %s\n", r.error().c_str());
  return r.has_value();
}

// Opens the store on each call; a store that will not open, or a count that cannot be read, counts
// as still under way, so the wait below keeps waiting instead of reporting an end.
bool rebuild_under_way(const fs::path& home) {
  auto db = vorlo::store::Db::open(home / vorlo::store::kStoreFileName);
  if (!db) return true;
  auto n = vorlo::store::query_int(*db, "SELECT count(*) FROM search_rebuild");
  return !n || *n > 0;
}

void measure(const fs::path& exe, int size) {
  const fs::path home =
      fs::temp_directory_path() /
      ("vorlo-reindex-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size));
  fs::create_directories(home);
  if (!make_older_store(home, size)) return;
  std::printf("%d memories, index from an older program\n", size);
  // Starts before the engine is spawned, so both figures printed from it include the engine's
  // start.
  const auto t0 = Clock::now();
  vorlo::bench::EngineProcess engine(exe, home);
  if (!engine.ready()) {
    std::printf("  the engine wrote no port\n");
    return;
  }
  std::printf("  start to port                 %8.0f ms\n", since_ms(t0));
  std::vector<double> searches, stores;
  const char* queries[] = {R"({"query":"chevaux"})", R"({"query":"projet 42"})",
                           R"({"query":"base migré"})", R"({"query":"absentissime"})"};
  // Runs up to 20 rounds of four searches and one store, stopping early once the rebuild is done;
  // a fast rebuild can leave both series short or empty.
  for (int i = 0; i < 20 && rebuild_under_way(home); ++i) {
    for (const char* q : queries) searches.push_back(engine.post("/api/memory/search", q));
    stores.push_back(engine.post(
        "/api/memory/smart-store",
        R"({"content":"Noté pendant la reconstruction )" + std::to_string(i) + R"("})"));
  }
  vorlo::bench::report("search during the rebuild", searches);
  vorlo::bench::report("store during the rebuild", stores);
  while (rebuild_under_way(home)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::printf("  start to the rebuild's end    %8.0f ms\n", since_ms(t0));
  std::vector<double> after;
  // Five rounds of the same four queries, for comparison with the figures taken during the
  // rebuild.
  for (int i = 0; i < 5; ++i)
    for (const char* q : queries) after.push_back(engine.post("/api/memory/search", q));
  vorlo::bench::report("search once rebuilt", after);
  fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path exe = vorlo::bench::engine_under_test(argv[0]);
  const std::vector<int> sizes = vorlo::bench::bench_sizes(argc, argv);
  // Each size gets its own folder and engine; failures are counted across all of them.
  for (int size : sizes) measure(exe, size);
  if (vorlo::bench::EngineProcess::failures() > 0) {
    std::printf("%d replies were not 200\n", vorlo::bench::EngineProcess::failures());
    return 1;
  }
  return 0;
}
