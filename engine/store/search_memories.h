#pragma once
// Full-text search of the memory records.
#include <string>
#include <vector>

#include "store/memories.h"

namespace vorlo::store::memories {

struct SearchQuery {
  std::string text;
  std::string project;  // empty: every project
  int limit = 20;
  // Reads every record holding a word instead of stopping where no other can enter the reply:
  // the same reply, slower (a check of the search's bounds).
  bool every_candidate = false;
};
// Full-text search, best match first; archived records are left out. The query is read as
// search_terms() says (bounded, function words left out), each word standing for its French and
// English forms (store/search_tokenizer.h); records are ranked as store/search_plan.h says,
// over every record that holds a word.
Result<std::vector<Memory>> search(Db& db, const SearchQuery& q);

}  // namespace vorlo::store::memories
