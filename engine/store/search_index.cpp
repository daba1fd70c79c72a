#include "store/search_index.h"

#include <optional>

#include "store/memories.h"
#include "store/search_rebuild.h"
#include "store/search_rebuilder.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store {
namespace {

constexpr const char* kRowsFunction = "vorlo_index_rows";

// The number of records the index holds, through FTS5's own count.
void index_rows(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* out, int,
                sqlite3_value**) {
  sqlite3_int64 rows = 0;
  const int rc = api->xRowCount(fts, &rows);
  if (rc != SQLITE_OK) return sqlite3_result_error_code(out, rc);
  sqlite3_result_int64(out, rows);
}

struct RowsFunction {
  bool registered = false;
};

Result<void> register_rows_function(Db& db) {
  auto& kept = db.kept<RowsFunction>();
  if (kept.registered) return {};
  auto* api = TRY(fts5_api_of(db.handle()));
  const int rc = api->xCreateFunction(api, kRowsFunction, nullptr, index_rows, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  kept.registered = true;
  return {};
}

// Whether the index holds as many records as the store. Asked on the first record: a store
// without any has nothing to find, whatever an index left behind holds.
Result<bool> index_matches_records(Db& db) {
  if (!TRY(query_int(db, "SELECT count(*) FROM sqlite_master WHERE name = 'memories_fts'")))
    return false;
  TRY(register_rows_function(db));
  const auto totals = TRY(memories::counts(db));
  auto st = db.prepare(std::string("SELECT ") + kRowsFunction +
                       "(memories_fts) FROM memories_fts LIMIT 1");
  if (!st) return false;  // not an index
  auto row = st->next();
  if (!row) return false;  // unreadable: damaged
  return !*row || st->integer(0) == totals.total + totals.archived;
}

Result<int64_t> recorded_version(Db& db) {
  return query_int(db, "SELECT coalesce(max(version), 0) FROM search_version");
}

// What the index lacks, if anything: none when it holds every record and is of this make.
Result<std::optional<OldIndex>> index_fault(Db& db) {
  if (!TRY(index_matches_records(db))) return OldIndex::kUnusable;
  if (TRY(recorded_version(db)) != kSearchIndexVersion) return OldIndex::kWhole;
  return std::optional<OldIndex>{};
}

// index_fault() from one snapshot of the store: another process's commit cannot fall between
// the counts it compares.
Result<std::optional<OldIndex>> index_fault_in_one_snapshot(Db& db) {
  if (!sqlite3_get_autocommit(db.handle())) return index_fault(db);
  TRY(db.exec("BEGIN"));
  auto fault = index_fault(db);
  (void)db.exec(fault ? "COMMIT" : "ROLLBACK");
  return fault;
}

}  // namespace

void register_search_schema(MigrationRegistry& registry) {
  registry.add({{"search.1", "CREATE TABLE search_words (word TEXT PRIMARY KEY) WITHOUT ROWID"}});
  register_search_rebuild_schema(registry);
  // The vocabulary counts the records holding each word; its rebuild with the index fills it.
  registry.add({{"search.3", std::string(R"sql(
DROP TABLE search_words;
CREATE TABLE search_words (word TEXT PRIMARY KEY, records INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE search_version (version INTEGER NOT NULL);
)sql") + kVocabularyTriggers}});
}

Result<void> ensure_search_index(Db& db, int batch) {
  if (!TRY(search_rebuild_state(db)) && TRY(index_fault_in_one_snapshot(db))) {
    // Decided again with the write lock: another process may have begun or ended a rebuild.
    TRY(db.write([&]() -> Result<void> {
      if (TRY(search_rebuild_state(db))) return {};
      const auto fault = TRY(index_fault(db));
      return fault ? begin_search_rebuild(db, *fault) : Result<void>{};
    }));
  }
  // A rebuild of one batch or less ends here: the store opens with its index whole.
  if (!TRY(rebuild_left_at_most(db, batch))) return {};
  while (!TRY(rebuild_search_batch(db, batch))) {
  }
  return {};
}

Result<bool> search_index_serving(Db& db) {
  const auto state = TRY(search_rebuild_state(db));
  if (!state) return true;
  nudge_search_rebuilders();
  return state->serving;
}

Result<void> rebuild_damaged_search_index(Db& db) {
  TRY(begin_search_rebuild(db, OldIndex::kUnusable));
  signal_search_rebuild();
  return {};
}

}  // namespace vorlo::store
