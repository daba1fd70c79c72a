#pragma once
// The full-text index of the memories and the vocabulary of their words, kept from the
// `memories` table, the one truth: memories::insert writes both in the record's transaction,
// triggers follow updates and deletions, and an index that is missing, holds another number of
// records than the store, reads as damaged or is of an older make is rebuilt from the records by
// itself (on opening the store, and when a search meets a damaged index), while the store
// answers (store/search_rebuild.h).
#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::store {

// search.1 to search.3: the vocabulary, the table of a rebuild under way, the index's make.
void register_search_schema(MigrationRegistry& registry);

// Begins a rebuild of what is missing, damaged, behind, or of an older make (decided from one
// snapshot of the store, and again with the write lock), and carries it to its end here when
// `batch` records or fewer are left; past that, the store's rebuilder does
// (store/search_rebuilder.h).
Result<void> ensure_search_index(Db& db, int batch);

// False while the index being rebuilt has no whole one to stand for it: searches then read the
// records (store/search_records.h). Read in the search's own transaction; a rebuild under way,
// whoever began it, wakes the rebuilders of the process that sleep.
Result<bool> search_index_serving(Db& db);
// Begins the rebuild of an index found damaged, and wakes the rebuilders of the process.
Result<void> rebuild_damaged_search_index(Db& db);

}  // namespace vorlo::store
