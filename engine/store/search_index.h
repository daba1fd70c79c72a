#pragma once
// The full-text index of the memories and the vocabulary of their words, kept from the
// `memories` table, the one truth: memories::insert/upsert write both in the record's
// transaction, the triggers of memories.1 follow updates and deletions, and an index that is
// missing, holds another number of records than the store, or reads as damaged is rebuilt from
// the records by itself (on opening the store, and by a search that meets a damaged index).
#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::store {

// search.1: the index read through vorlo_words (store/search_tokenizer.h), rebuilt from the
// records, and the vocabulary table search_words.
void register_search_schema(MigrationRegistry& registry);

// Rebuilds what is missing or does not match the records.
Result<void> ensure_search_index(Db& db);
// Rebuilds the index and the vocabulary from the records.
Result<void> rebuild_search_index(Db& db);

// Adds the words of a record to the vocabulary (inside the record's write).
Result<void> add_search_words(Db& db, const std::string& content, const std::string& tags,
                              const std::string& project);

}  // namespace vorlo::store
