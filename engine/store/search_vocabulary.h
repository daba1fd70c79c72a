#pragma once
// The vocabulary of the index (search_words: every word of three letters or more the records
// hold, lower case, without accents), read for the words a query word found nowhere stands for.
//
// A query word found nowhere may be a typo: the words of the vocabulary (search_words) one edit
// from it stand for it. Looked for cheaply: the words that begin with its first three letters,
// and the words it gives with one of its first three letters dropped or two of its first four
// swapped. A letter changed or missing among the first three is not corrected.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

// True when b is a with one byte added, removed or changed, or two adjacent bytes swapped.
bool one_edit_apart(std::string_view a, std::string_view b);

// The vocabulary's words that begin with `word`, itself left out; nullopt past `max` of them.
Result<std::optional<std::vector<std::string>>> words_beginning(Db& db, const std::string& word,
                                                                size_t max);

// At most `max` words of the vocabulary one edit from `word` (folded, four bytes or more).
Result<std::vector<std::string>> typo_neighbours(Db& db, const std::string& word, size_t max);

}  // namespace vorlo::store
