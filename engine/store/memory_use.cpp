/*
 * Tracks when memories were last consulted. It reads recall events from activity after a stored
 * cursor and raises memory_use.consulted_at to each event's time. each_ungathered() walks those
 * events for both gather_consulted(), which writes and advances the cursor in one transaction, and
 * ungathered_ids(), which only reads. unconsulted() pages through live memories whose time is
 * older than a given moment.
 */
#include "store/memory_use.h"

#include "core/json_read.h"

namespace vorlo::store::use {
namespace {

constexpr const char* kGathered = "consulted.activity";
constexpr const char* kRecallsAfter =
    "SELECT seq, ids, at FROM activity WHERE seq > ?1 AND kind = 'recall' ORDER BY seq";

template <class Each>
Result<int64_t> each_ungathered(Db& db, Each&& each) {
  const int64_t from = TRY(cursor(db, kGathered));
  auto st = TRY(db.cached(kRecallsAfter));
  st->bind(1, from);
  int64_t last = from;
  while (TRY(st->next())) {
    last = st->integer(0);
    // An ids value that is not a JSON array is skipped, as are non-string entries, yet last still
    // moves past the event, so it is not read again.
    auto ids = core::read_json_or_discarded(st->text(1));
    if (!ids.is_array()) continue;
    const std::string at = st->text(2);
    for (const auto& id : ids)
      if (id.is_string()) TRY(each(id.get<std::string>(), at));
  }
  return last;
}

}  // namespace

Result<int64_t> cursor(Db& db, const std::string& name) {
  auto st = TRY(db.cached("SELECT value FROM upkeep_cursors WHERE name = ?1"));
  // No row yet gives 0, so the first walk starts at the beginning of activity.
  if (!TRY(st->bind(1, name).next())) return 0;
  return st->integer(0);
}

Result<void> set_cursor(Db& db, const std::string& name, int64_t value) {
  auto st =
      TRY(db.cached("INSERT INTO upkeep_cursors(name, value) VALUES (?1, ?2)"
                    " ON CONFLICT(name) DO UPDATE SET value = excluded.value"));
  return st->bind(1, name).bind(2, value).run();
}

Result<int64_t> gather_consulted(Db& db) {
  int64_t moved = 0;
  const int64_t seen = TRY(cursor(db, kGathered));
  // When no activity has been added since the cursor, this returns 0 without taking the write
  // lock.
  if (TRY(query_int(db, "SELECT coalesce(max(seq), 0) FROM activity")) <= seen) return moved;
  TRY(db.write([&]() -> Result<void> {
    auto upd =
        TRY(db.cached("UPDATE memory_use SET consulted_at = ?2 WHERE consulted_at < ?2"
                      " AND seq = (SELECT seq FROM memories WHERE id = ?1)"));
    const int64_t last =
        TRY(each_ungathered(db, [&](const std::string& id, const std::string& at) -> Result<void> {
          upd->reset();
          TRY(upd->bind(1, id).bind(2, at).run());
          moved += db.changes();
          return {};
        }));
    // Every event read so far, recall or not, is behind the cursor.
    const int64_t top = TRY(query_int(db, "SELECT coalesce(max(seq), 0) FROM activity"));
    return set_cursor(db, kGathered, std::max(last, top));
  }));
  return moved;
}

Result<std::unordered_set<std::string>> ungathered_ids(Db& db) {
  std::unordered_set<std::string> out;
  TRY(each_ungathered(db, [&](const std::string& id, const std::string&) -> Result<void> {
    out.insert(id);
    return {};
  }));
  return out;
}

// In seq order from `after` (`+m.archived`: not through the index by date, which would read and
// sort every live record for each batch).
Result<std::vector<std::pair<int64_t, std::string>>> unconsulted(Db& db, const std::string& before,
                                                                 int64_t after, int limit) {
  // Memories without a memory_use row are left out by the join.
  auto st = TRY(db.cached(
      "SELECT m.seq, m.id FROM memories m JOIN memory_use u ON u.seq = m.seq"
      " WHERE m.seq > ?2 AND +m.archived = 0 AND u.consulted_at < ?1 ORDER BY m.seq LIMIT ?3"));
  st->bind(1, before).bind(2, after).bind(3, limit);
  std::vector<std::pair<int64_t, std::string>> out;
  while (TRY(st->next())) out.emplace_back(st->integer(0), st->text(1));
  return out;
}

}  // namespace vorlo::store::use
