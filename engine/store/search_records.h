#pragma once
// The search that answers while no index holds every record (a missing or damaged index being
// rebuilt, store/search_rebuild.h): the records themselves, newest first, that hold every word
// of the query in one of its forms (store/search_tokenizer.h), or a word it begins. It reads the
// whole store for a rare word: slow on a large one, but it hides no record for the minutes of the
// rebuild.
#include "store/search_memories.h"

namespace vorlo::store::memories {

Result<std::vector<Memory>> search_records(Db& db, const SearchQuery& q);

}  // namespace vorlo::store::memories
