/*
 * Reads and rewrites memory_links, where each source seq stores the targets it chose with a
 * weight, and memory_woven, which marks sources whose links were written. replace() deletes and
 * reinserts one source's links in a single write and marks it woven. among() and linked() read
 * links in both directions. unwoven() and woven() page through seqs in ascending order, resuming
 * after the last seq a caller saw.
 */
#include "store/memory_links.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vorlo::store::links {

Result<std::vector<Link>> chosen_by(Db& db, int64_t source) {
  auto st = TRY(db.cached(
      "SELECT target, weight FROM memory_links WHERE source = ?1 ORDER BY weight DESC, target"));
  st->bind(1, source);
  std::vector<Link> out;
  while (TRY(st->next())) out.push_back({st->integer(0), st->real(1)});
  return out;
}

Result<void> replace(Db& db, int64_t source, const std::vector<Link>& chosen) {
  return db.write([&]() -> Result<void> {
    auto del = TRY(db.cached("DELETE FROM memory_links WHERE source = ?1"));
    TRY(del->bind(1, source).run());
    auto ins = TRY(db.cached(
        "INSERT OR IGNORE INTO memory_links(source, target, weight) VALUES (?1, ?2, ?3)"));
    for (const auto& l : chosen) {
      // A memory never links to itself: such entries in chosen are skipped.
      if (l.target == source) continue;
      ins->reset();
      TRY(ins->bind(1, source).bind(2, l.target).bind(3, l.weight).run());
    }
    // The mark is written even when chosen is empty, so a memory with no links still counts as
    // woven.
    auto mark = TRY(db.cached("INSERT OR IGNORE INTO memory_woven(seq) VALUES (?1)"));
    return mark->bind(1, source).run();
  });
}

Result<std::vector<std::pair<size_t, size_t>>> among(Db& db, std::span<const int64_t> seqs) {
  std::unordered_map<int64_t, size_t> position;
  position.reserve(seqs.size());
  for (size_t i = 0; i < seqs.size(); ++i) position.emplace(seqs[i], i);
  std::vector<std::pair<size_t, size_t>> out;
  std::unordered_set<uint64_t> seen;  // a pair chosen from both ends is shown once
  auto st = TRY(db.cached("SELECT target FROM memory_links WHERE source = ?1"));
  for (size_t i = 0; i < seqs.size(); ++i) {
    st->reset();
    st->bind(1, seqs[i]);
    while (TRY(st->next())) {
      auto it = position.find(st->integer(0));
      // Targets outside seqs are ignored, as is a target whose position is i itself.
      if (it == position.end() || it->second == i) continue;
      auto [low, high] = std::minmax(i, it->second);
      // The key packs the lower position into the high 32 bits and the higher into the low ones,
      // so positions 2 and 5 give (2 << 32) | 5 from either end. The pair is emitted in the
      // orientation first met, with the querying position first.
      if (seen.insert((static_cast<uint64_t>(low) << 32) | high).second)
        out.emplace_back(i, it->second);
    }
  }
  return out;
}

Result<std::vector<int64_t>> linked(Db& db, int64_t seq, int limit) {
  // The union gathers links in both directions. A memory linked both ways appears twice and GROUP
  // BY keeps it once, ranked by the larger of its two weights, ties broken by seq. The join drops
  // archived neighbours.
  auto st = TRY(db.cached(
      "SELECT other FROM (SELECT target AS other, weight FROM memory_links WHERE source = ?1"
      " UNION ALL SELECT source, weight FROM memory_links WHERE target = ?1) l"
      " JOIN memories m ON m.seq = l.other WHERE m.archived = 0"
      " GROUP BY other ORDER BY max(weight) DESC, other LIMIT ?2"));
  st->bind(1, seq).bind(2, limit);
  std::vector<int64_t> out;
  while (TRY(st->next())) out.push_back(st->integer(0));
  return out;
}

namespace {

// Binds after to ?1 and limit to ?2 and collects the first column of every row.
Result<std::vector<int64_t>> seqs_of(Db& db, const char* sql, int64_t after, int limit) {
  auto st = TRY(db.cached(sql));
  st->bind(1, after).bind(2, limit);
  std::vector<int64_t> out;
  while (TRY(st->next())) out.push_back(st->integer(0));
  return out;
}

}  // namespace

// The walks below read the records in seq order from `after` (`+m.archived` keeps the planner
// off the index by date, which would read and sort every live record for each batch).
Result<std::vector<int64_t>> unwoven(Db& db, int64_t after, int limit) {
  return seqs_of(db,
                 "SELECT m.seq FROM memories m WHERE m.seq > ?1 AND +m.archived = 0 AND NOT EXISTS"
                 " (SELECT 1 FROM memory_woven w WHERE w.seq = m.seq) ORDER BY m.seq LIMIT ?2",
                 after, limit);
}

Result<std::vector<int64_t>> woven(Db& db, int64_t after, int limit) {
  return seqs_of(db,
                 "SELECT w.seq FROM memory_woven w JOIN memories m ON m.seq = w.seq"
                 " WHERE w.seq > ?1 AND +m.archived = 0 ORDER BY w.seq LIMIT ?2",
                 after, limit);
}

}  // namespace vorlo::store::links
