#pragma once
// The search that answers while no index holds every record (a missing or damaged index being
// rebuilt, store/search_rebuild.h), newest first, with every word of the query in one of its
// forms (store/search_tokenizer.h) or as the beginning of a word: the new index for the records
// it holds already (the newest), then the others themselves, read one by one. That reading is
// slow for a rare word on a large store, and shrinks as the rebuild goes; no record is hidden.
#include "store/search_memories.h"

namespace vorlo::store::memories {

Result<std::vector<Memory>> search_records(Db& db, const SearchQuery& q);

}  // namespace vorlo::store::memories
