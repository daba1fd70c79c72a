#pragma once
// Rebuilding the full-text index while the store stays in use. A new index, memories_fts_next
// (vorlo_words), is filled from the records in batches, newest first, each batch its own
// transaction; the one row of search_rebuild holds the lowest seq copied, so that triggers
// write new records and the changes of records from it on into the new index as well. Once every
// record is copied, one transaction puts the new index in memories_fts's place. A process killed
// mid-way leaves whole batches and their cursor: the next one goes on from there, and the
// half-built index is never read. Meanwhile searches read the old index when it holds every record
// (`serving`), else the new one for the records it holds and the others themselves
// (store/search_records.h).
#include <optional>

#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::store {

// The make of the index and its vocabulary, recorded in search_version when a rebuild puts a new
// index in place: raised whenever what they hold changes, so that an older one is rebuilt.
inline constexpr int64_t kSearchIndexVersion = 2;

// search.2: the table that records a rebuild under way.
void register_search_rebuild_schema(MigrationRegistry& registry);

// The old index holds every record (read with another tokenizer: a store from an older
// program), or it is missing, behind or damaged, and then is not read until the rebuild ends.
enum class OldIndex { kWhole, kUnusable };

struct RebuildState {
  int64_t cursor = 0;    // records with seq from this on are in the new index
  bool serving = false;  // memories_fts holds every record
};

// Starts a rebuild; nothing when one is already under way.
Result<void> begin_search_rebuild(Db& db, OldIndex old);
// The rebuild under way, if any.
Result<std::optional<RebuildState>> search_rebuild_state(Db& db);
// Copies the next `batch` records into the new index or, when none is left, puts it in place.
// True once no rebuild is left.
Result<bool> rebuild_search_batch(Db& db, int batch);
// Whether at most `limit` records are left to copy.
Result<bool> rebuild_left_at_most(Db& db, int limit);

}  // namespace vorlo::store
