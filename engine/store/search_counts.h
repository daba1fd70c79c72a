#pragma once
// How many records full-text expressions match, counted over every match and kept with the
// connection while the store stays as it was counted, so that a burst of queries counts each
// word once. The store is as it was while PRAGMA data_version (moved by a commit of any other
// connection, of this process or another) and the connection's own change count
// (sqlite3_total_changes64) are; nothing is written to the file, so several processes writing
// the store, or one killed mid-write, never leave a count behind. Counted inside a transaction
// that may write (and be rolled back), nothing is kept past the search.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "store/db.h"

namespace vorlo::store {

class MatchCounts {
 public:
  // The counts kept for the store as the connection sees it now; `keep`: the connection reads in
  // a transaction of the search's own, which writes nothing, else nothing is kept.
  static Result<MatchCounts> of(Db& db, bool keep);

  // Records of the store, archived ones included: all are in the index.
  Result<int64_t> records();
  // Records matching the FTS5 expression on memories_fts.
  Result<int64_t> matches(const std::string& match);

  // Forgets what the connection kept (after its index was rebuilt).
  static void forget(Db& db);

  struct Kept {
    int64_t data_version = -1;
    int64_t own_changes = -1;
    int64_t records = -1;
    std::unordered_map<std::string, int64_t> counts;
  };

 private:
  MatchCounts(Db& db, Kept* kept) : db_(&db), kept_(kept) {}
  Kept& kept() { return kept_ ? *kept_ : local_; }

  Db* db_;
  Kept* kept_;  // the connection's, or none: local_
  Kept local_;
};

}  // namespace vorlo::store
