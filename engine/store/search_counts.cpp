#include "store/search_counts.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace vorlo::store {
namespace {

// Past this many expressions, those matching fewest records (the quickest to count again) are
// dropped down to half of it: the counts of the most held words stay.
constexpr size_t kMaxKept = 4096;
// A search takes counts labelled within records / kLagShare changes of the store it reads, and
// adds its own to them: two searches' snapshots differ by at most twice that, one in 100.
constexpr int64_t kLagShare = 200;

}  // namespace

struct MatchCounts::Kept {
  explicit Kept(int64_t changes_now = -1) : changes(changes_now) {}
  const int64_t changes;  // the store's change number when these counts started
  std::mutex lock;
  int64_t records = -1;
  std::unordered_map<std::string, int64_t> counts;
};

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<MatchCounts::Kept>> stores;
};
Registry& registry() {
  static Registry r;
  return r;
}

void keep_the_largest(std::unordered_map<std::string, int64_t>& counts, size_t keep) {
  std::vector<int64_t> sizes;
  sizes.reserve(counts.size());
  for (const auto& [match, n] : counts) sizes.push_back(n);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(keep), sizes.end(),
                   std::greater<>());
  const int64_t least = sizes[keep];
  std::erase_if(counts, [&](const auto& kept) { return kept.second <= least; });
}

std::string store_key(Db& db) {
  const char* file = sqlite3_db_filename(db.handle(), "main");
  return file ? file : "";
}

}  // namespace

void register_search_counts_schema(MigrationRegistry& registry) {
  registry.add({{"search_counts.1", R"sql(
CREATE TABLE search_changes (n INTEGER NOT NULL);
INSERT INTO search_changes(n) VALUES (0);
CREATE TRIGGER search_changes_ai AFTER INSERT ON memories BEGIN
  UPDATE search_changes SET n = n + 1;
END;
CREATE TRIGGER search_changes_ad AFTER DELETE ON memories BEGIN
  UPDATE search_changes SET n = n + 1;
END;
CREATE TRIGGER search_changes_au AFTER UPDATE OF content, tags, project ON memories BEGIN
  UPDATE search_changes SET n = n + 1;
END;
)sql"}});
}

Result<MatchCounts> MatchCounts::of(Db& db, bool keep) {
  if (!keep) return MatchCounts(db, std::make_shared<Kept>());
  auto st = TRY(db.cached("SELECT n FROM search_changes"));
  const int64_t changes = TRY(st->next()) ? st->integer(0) : -1;
  auto total = TRY(db.cached("SELECT coalesce(sum(n), 0) FROM memory_totals"));
  TRY(total->next());
  const int64_t records = total->integer(0);
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto& kept = r.stores[store_key(db)];
  bool fresh =
      kept && kept->changes >= 0 && std::llabs(changes - kept->changes) <= records / kLagShare;
  if (fresh) {
    std::lock_guard counts_guard(kept->lock);
    if (kept->counts.size() > kMaxKept) keep_the_largest(kept->counts, kMaxKept / 2);
  } else {
    kept = std::make_shared<Kept>(changes);
  }
  return MatchCounts(db, kept);
}

void MatchCounts::forget(Db& db) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.stores.erase(store_key(db));
}

Result<int64_t> MatchCounts::records() {
  {
    std::lock_guard guard(kept_->lock);
    if (kept_->records >= 0) return kept_->records;
  }
  auto st = TRY(db_->cached("SELECT coalesce(sum(n), 0) FROM memory_totals"));
  TRY(st->next());
  std::lock_guard guard(kept_->lock);
  if (kept_->records < 0) kept_->records = st->integer(0);
  return kept_->records;
}

Result<int64_t> MatchCounts::matches(const std::string& match) {
  {
    std::lock_guard guard(kept_->lock);
    auto it = kept_->counts.find(match);
    if (it != kept_->counts.end()) return it->second;
  }
  auto st = TRY(db_->cached("SELECT count(*) FROM memories_fts WHERE memories_fts MATCH ?1"));
  TRY(st->bind(1, match).next());  // an aggregate always gives one row
  const int64_t n = st->integer(0);
  std::lock_guard guard(kept_->lock);
  kept_->counts.emplace(match, n);
  return n;
}

}  // namespace vorlo::store
