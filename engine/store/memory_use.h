#pragma once
// When each memory was last consulted: handed to an assistant by a search or a "what's up"
// (the recall events of store/activity.h). The events are gathered and written together, so
// that a search writes nothing more than its event. A memory counts as consulted when it
// arrives (stored, imported, or already there when these tables were added).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/db.h"

namespace vorlo::store::use {

// Writes the consulted times of the recall events not gathered yet; returns the memories whose
// time moved.
Result<int64_t> gather_consulted(Db& db);
// The ids named by recall events not gathered yet (what gather_consulted() would write).
Result<std::unordered_set<std::string>> ungathered_ids(Db& db);

// Live memories after `after` (by seq) last consulted before `before` (ISO 8601), as (seq, id),
// at most `limit`.
Result<std::vector<std::pair<int64_t, std::string>>> unconsulted(Db& db, const std::string& before,
                                                                 int64_t after, int limit);

// A named position kept in the store (upkeep_cursors); 0 when never set.
Result<int64_t> cursor(Db& db, const std::string& name);
Result<void> set_cursor(Db& db, const std::string& name, int64_t value);

}  // namespace vorlo::store::use
