#pragma once
// The full-text queries a search runs, in order, until it has enough: every word as written,
// the same with the last word also as a prefix, any word as written, the same with the prefix. A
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

// project, when not empty, narrows every stage to records whose project holds its words.
std::vector<SearchStage> search_stages(const SearchTerms& terms, const std::string& project);

}  // namespace vorlo::store
