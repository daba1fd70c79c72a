/*
 * Merges one duplicate group inside a single write transaction. It re-reads the keeper and each
 * copy, keeps only the copies whose near form still equals the keeper's, and deletes them. Their
 * oldest date, highest importance and tags are folded into the keeper, which is rewritten only if
 * one of these changed.
 */
#include "upkeep/deduplicate.h"

#include <algorithm>

#include "upkeep/text_forms.h"

namespace vorlo::upkeep {

Result<std::optional<Deduplicated>> deduplicate(store::Db& db, const DuplicateGroup& group) {
  std::optional<Deduplicated> done;
  TRY(db.write([&]() -> Result<void> {
    auto st = TRY(db.cached(std::string("SELECT ") + store::memories::kRecordColumns +
                            " FROM memories m WHERE m.seq = ?1"));
    // A row is read whether archived or not; none means the seq is gone.
    auto read = [&](int64_t seq) -> Result<std::optional<store::Memory>> {
      st->reset();
      if (!TRY(st->bind(1, seq).next())) return std::nullopt;
      return store::memories::row_memory(*st);
    };
    auto keeper = TRY(read(group.keeper));
    // A vanished keeper ends the batch with no write and no result.
    if (!keeper) return {};
    const std::string form = near_form(keeper->content);
    store::Memory merged = *keeper;
    std::vector<std::string> copies;
    for (const auto& c : group.copies) {
      auto copy = TRY(read(c.seq));
      // A copy that is gone or whose text has since diverged is left alone.
      if (!copy || near_form(copy->content) != form) continue;
      merged.created_at = std::min(merged.created_at, copy->created_at);
      merged.importance = std::max(merged.importance, copy->importance);
      for (const auto& t : copy->tags)
        if (std::ranges::find(merged.tags, t) == merged.tags.end()) merged.tags.push_back(t);
      copies.push_back(copy->id);
    }
    // Nothing still matches, so no result is reported.
    if (copies.empty()) return {};
    for (const auto& id : copies) TRY(store::memories::remove(db, id));
    // Tags are compared as ordered lists; appending any new tag makes them differ.
    if (merged.created_at != keeper->created_at || merged.importance != keeper->importance ||
        merged.tags != keeper->tags)
      TRY(store::memories::upsert(db, merged));
    done = Deduplicated{keeper->id, std::move(copies)};
    return {};
  }));
  return done;
}

}  // namespace vorlo::upkeep
