#pragma once
// The full-text index of the memories and the vocabulary of their words, kept from the
// `memories` table, the one truth: memories::insert/upsert write both in the record's
// transaction, the triggers of memories.1 follow updates and deletions, and an index that is
// missing, holds another number of records than the store, or reads as damaged is rebuilt from
// the records by itself (on opening the store, and when a search meets a damaged index), while
// the store answers (store/search_rebuild.h).
#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::store {

// search.1 and search.2: the vocabulary table search_words and the table of a rebuild under way.
void register_search_schema(MigrationRegistry& registry);

// Begins a rebuild of what is missing, damaged, behind, or read with another tokenizer than
// vorlo_words (store/search_rebuild.h), and carries it to its end here when `batch` records or
// fewer are left; past that, the store's rebuilder does (store/search_rebuilder.h).
Result<void> ensure_search_index(Db& db, int batch);

// False while the index being rebuilt has no whole one to stand for it: searches then read the
// records (store/search_records.h).
Result<bool> search_index_serving(Db& db);
// Begins the rebuild of an index found damaged, and wakes the rebuilders of the process.
Result<void> rebuild_damaged_search_index(Db& db);

// Adds the words of a record to the vocabulary (inside the record's write).
Result<void> add_search_words(Db& db, const std::string& content, const std::string& tags,
                              const std::string& project);

}  // namespace vorlo::store
