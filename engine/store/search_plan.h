#pragma once
// The full-text queries a search runs, in order, until it has enough: every word as written,
// the same with words also as prefixes, any word as written, the same with the prefixes. A
// stage that would repeat an earlier one is left out. Every text is quoted, so no query text is
// read as FTS5 syntax.
#include <string>
#include <vector>

#include "store/search_terms.h"

namespace vorlo::store {

struct SearchStage {
  std::string match;  // the FTS5 expression
  // Its words as exact phrases, in the expression's order: the keys of their frequencies (a
  // prefix is ranked with the frequency of the word it extends).
  std::vector<std::string> phrases;
};

// A word as an FTS5 phrase: quoted, so that no query text is read as syntax.
std::string fts_phrase(const std::string& word);

// prefixable[i] says whether word i may also find the longer words it begins (the caller lets
// the last word, being typed, and words cheap to expand); words shorter than three characters
// and function words never do. project, when not empty, narrows every stage to records whose
// project holds its words.
std::vector<SearchStage> search_stages(const SearchTerms& terms,
                                       const std::vector<bool>& prefixable,
                                       const std::string& project);

}  // namespace vorlo::store
