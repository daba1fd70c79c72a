#pragma once
// The words of the full-text index: a query word as the index's tokenizer reads it, and the index
// terms a word begins, read term by term from the index (never by merging their matches).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

// Prepares this connection for a search: the ranking function and the view of the index terms.
Result<void> prepare_search(Db& db);

// The text as the index holds it: lower case, accents removed, split where the index splits.
Result<std::vector<std::string>> index_tokens(Db& db, std::string_view text);

// The index terms that begin with the word (the word itself when indexed), in byte order; none
// when the word holds no term; nullopt when it reads as several terms (a phrase) or when more
// than `max` terms begin with it.
Result<std::optional<std::vector<std::string>>> index_forms(Db& db, std::string_view word,
                                                            size_t max);

}  // namespace vorlo::store
