/*
 * Reads a memory by id inside a write transaction, then either writes changed fields back through
 * upsert or flips its archived flag with one UPDATE. Each function reports, in an Edit, whether
 * the record was missing, live or archived and whether anything changed. The read and the write
 * share one db.write, so the state decided on is the state that gets changed.
 */
#include "store/memory_edit.h"

namespace vorlo::store::memories {
namespace {

Found state_of(const std::optional<Memory>& m) {
  if (!m) return Found::missing;
  return m->archived ? Found::archived : Found::live;
}

}  // namespace

Result<Edit> update(Db& db, const std::string& id, const Changes& changes) {
  Edit edit;
  TRY(db.write([&]() -> Result<void> {
    auto current = TRY(get(db, id));
    edit.found = state_of(current);
    if (edit.found != Found::live) return {};
    Memory m = *current;
    if (changes.content) m.content = *changes.content;
    if (changes.project) m.project = *changes.project;
    if (changes.type) m.type = *changes.type;
    if (changes.importance) m.importance = *changes.importance;
    if (changes.tags) m.tags = *changes.tags;
    // Every field is compared with the stored record, so Changes that repeat current values
    // (importance 3 set to 3) skip upsert and return the record untouched.
    edit.changed = m.content != current->content || m.project != current->project ||
                   m.type != current->type || m.importance != current->importance ||
                   m.tags != current->tags;
    edit.memory = edit.changed ? TRY(upsert(db, std::move(m))) : std::move(m);
    return {};
  }));
  return edit;
}

Result<Edit> set_archived(Db& db, const std::string& id, bool archived) {
  Edit edit;
  TRY(db.write([&]() -> Result<void> {
    auto current = TRY(get(db, id));
    edit.found = state_of(current);
    if (!current) return {};
    edit.memory = std::move(*current);
    // Already in the asked state: changed stays false and no statement runs.
    if (edit.memory.archived == archived) return {};
    auto st = TRY(db.cached("UPDATE memories SET archived = ?2 WHERE id = ?1"));
    TRY(st->bind(1, id).bind(2, archived ? 1 : 0).run());
    edit.memory.archived = archived;
    edit.changed = true;
    return {};
  }));
  return edit;
}

}  // namespace vorlo::store::memories
