#include "store/search_counts.h"

namespace vorlo::store {
namespace {

// Past this many expressions the connection's counts start again.
constexpr size_t kMaxKept = 4096;

}  // namespace

Result<MatchCounts> MatchCounts::of(Db& db, bool keep) {
  if (!keep) return MatchCounts(db, nullptr);
  auto st = TRY(db.cached("PRAGMA data_version"));
  TRY(st->next());
  const int64_t version = st->integer(0);
  const int64_t own = sqlite3_total_changes64(db.handle());
  auto& kept = db.kept<Kept>();
  if (kept.data_version != version || kept.own_changes != own || kept.counts.size() > kMaxKept)
    kept = Kept{.data_version = version, .own_changes = own};
  return MatchCounts(db, &kept);
}

void MatchCounts::forget(Db& db) { db.kept<Kept>() = Kept{}; }

Result<int64_t> MatchCounts::records() {
  auto& k = kept();
  if (k.records < 0) {
    auto st = TRY(db_->cached("SELECT coalesce(sum(n), 0) FROM memory_totals"));
    TRY(st->next());
    k.records = st->integer(0);
  }
  return k.records;
}

Result<int64_t> MatchCounts::matches(const std::string& match) {
  auto& k = kept();
  auto it = k.counts.find(match);
  if (it != k.counts.end()) return it->second;
  auto st = TRY(db_->cached("SELECT count(*) FROM memories_fts WHERE memories_fts MATCH ?1"));
  TRY(st->bind(1, match).next());  // an aggregate always gives one row
  const int64_t n = st->integer(0);
  k.counts[match] = n;
  return n;
}

}  // namespace vorlo::store
