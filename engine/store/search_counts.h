#pragma once
// How many records full-text expressions match, counted over every match and kept by the
// process for the store, so that searches count each word once, not once per search nor once
// per write. Every change of a record (added, changed or removed, by any process) moves the
// store's change number (search_changes, kept by triggers); counts stand while the store has
// changed by no more than one record in 100 since they were counted (none on a store of fewer
// than 100 records), so the weights of a search are those of the store as it was at most that
// many changes ago. Past 4,096 expressions, the half that match fewest records (the quickest to
// count again) is dropped, so the most held words are counted once. Nothing is written by a search,
// so several processes writing the store, or one killed mid-write, never leave a count behind.
// Counted inside a transaction that may write (and be rolled back), nothing is kept past the
// search.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::store {

// search_counts.1: the store's change number and the triggers that move it.
void register_search_counts_schema(MigrationRegistry& registry);

class MatchCounts {
 public:
  // The counts kept for the store as the connection sees it now; `keep`: the connection reads in
  // a transaction of the search's own, which writes nothing, else nothing is kept.
  static Result<MatchCounts> of(Db& db, bool keep);

  // Records of the store, archived ones included: all are in the index.
  Result<int64_t> records();
  // Records matching the FTS5 expression on memories_fts.
  Result<int64_t> matches(const std::string& match);

  // Forgets what the process kept for the connection's store (after its index was rebuilt).
  static void forget(Db& db);

  struct Kept;

 private:
  MatchCounts(Db& db, std::shared_ptr<Kept> kept) : db_(&db), kept_(std::move(kept)) {}

  Db* db_;
  std::shared_ptr<Kept> kept_;  // the process's for the store, or one of the search's own
};

}  // namespace vorlo::store
