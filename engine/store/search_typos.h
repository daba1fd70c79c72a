#pragma once
// A query word found nowhere may be a typo: the words of the vocabulary (search_words) one edit
// from it stand for it. Looked for cheaply: the words that begin with its first three letters,
// and the words it gives with one of its first three letters dropped or two of its first four
// swapped. A letter changed or missing among the first three is not corrected.
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

// True when b is a with one byte added, removed or changed, or two adjacent bytes swapped.
bool one_edit_apart(std::string_view a, std::string_view b);

// At most `max` words of the vocabulary one edit from `word` (folded, four bytes or more).
Result<std::vector<std::string>> typo_neighbours(Db& db, const std::string& word, size_t max);

}  // namespace vorlo::store
