#pragma once
// The words a search looks for, read from the query text the way the full-text index reads
// memories. A query is bounded: only its first kMaxQueryBytes bytes are read and only its
// first kMaxQueryTerms distinct words are kept, so any text answers as fast as a short one.
// French and English function words ("de", "the", "quand", "about") are left out when the
// query holds other words; a query made of them only looks for them as they are.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::store {

inline constexpr size_t kMaxQueryBytes = 2000;
inline constexpr size_t kMaxQueryTerms = 12;

struct SearchTerms {
  std::vector<std::string> words;  // lower-cased (ASCII), distinct, in query order
  bool function_words_only = false;
};

SearchTerms search_terms(std::string_view text);

// True for a French or English function word (lower-case).
bool is_function_word(std::string_view word);

}  // namespace vorlo::store
