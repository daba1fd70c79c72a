/*
 * Stores pairs in memory_duplicates, each tying a copy's seq to its keeper's seq with an exact
 * flag, and reports on them. summary() and groups() count only pairs whose keeper and copy are
 * both live, filtered by the keeper's project.
 */
#include "store/memory_duplicates.h"

namespace vorlo::store::duplicates {

Result<std::vector<Recorded>> all(Db& db) {
  auto st = TRY(db.cached("SELECT seq, keeper, exact FROM memory_duplicates ORDER BY seq"));
  std::vector<Recorded> out;
  while (TRY(st->next())) out.push_back({st->integer(0), st->integer(1), st->integer(2) != 0});
  return out;
}

// Upserts on seq, so a copy has at most one keeper; recording it again replaces keeper and exact.
Result<void> record(Db& db, const Recorded& copy) {
  auto st = TRY(db.cached(
      "INSERT INTO memory_duplicates(seq, keeper, exact) VALUES (?1, ?2, ?3)"
      " ON CONFLICT(seq) DO UPDATE SET keeper = excluded.keeper, exact = excluded.exact"));
  return st->bind(1, copy.seq).bind(2, copy.keeper).bind(3, copy.exact ? 1 : 0).run();
}

Result<void> forget(Db& db, int64_t seq) {
  auto st = TRY(db.cached("DELETE FROM memory_duplicates WHERE seq = ?1"));
  return st->bind(1, seq).run();
}

namespace {

// An empty ?1 matches every project.
constexpr const char* kLiveKeepers =
    " FROM memory_duplicates d JOIN memories k ON k.seq = d.keeper"
    " JOIN memories c ON c.seq = d.seq"
    " WHERE k.archived = 0 AND c.archived = 0 AND (?1 = '' OR k.project = ?1)";

}  // namespace

// The two counts are keepers, then pairs: keeper 5 with copies 7 and 9 and keeper 6 with copy 8
// give 2 and 3.
Result<Summary> summary(Db& db, const std::string& project) {
  auto st = TRY(db.cached(std::string("SELECT count(DISTINCT d.keeper), count(*)") + kLiveKeepers));
  Summary s;
  if (TRY(st->bind(1, project).next())) s = {st->integer(0), st->integer(1)};
  return s;
}

// Keepers come oldest first up to limit, their seqs read in full before any record is loaded. Each
// cached statement is reset before it is bound for the next keeper; a keeper whose row is not
// found is skipped, and copies are filtered only by their own archived flag.
Result<std::vector<Group>> groups(Db& db, const std::string& project, int limit) {
  auto keepers = TRY(db.cached(std::string("SELECT DISTINCT d.keeper, k.created_at") +
                               kLiveKeepers + " ORDER BY k.created_at, d.keeper LIMIT ?2"));
  keepers->bind(1, project).bind(2, limit);
  std::vector<int64_t> seqs;
  while (TRY(keepers->next())) seqs.push_back(keepers->integer(0));
  auto one = TRY(db.cached(std::string("SELECT ") + memories::kRecordColumns +
                           " FROM memories m WHERE m.seq = ?1"));
  auto copies =
      TRY(db.cached(std::string("SELECT ") + memories::kRecordColumns +
                    " FROM memory_duplicates d JOIN memories m ON m.seq = d.seq"
                    " WHERE d.keeper = ?1 AND m.archived = 0 ORDER BY m.created_at, m.seq"));
  std::vector<Group> out;
  for (int64_t seq : seqs) {
    one->reset();
    if (!TRY(one->bind(1, seq).next())) continue;
    Group g{memories::row_memory(*one), {}};
    copies->reset();
    copies->bind(1, seq);
    while (TRY(copies->next())) g.copies.push_back(memories::row_memory(*copies));
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace vorlo::store::duplicates
