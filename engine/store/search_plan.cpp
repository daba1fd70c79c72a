#include "store/search_plan.h"

#include <algorithm>

namespace vorlo::store {

std::string fts_phrase(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {

std::string join(const std::vector<std::string>& terms, const char* sep) {
  std::string out;
  for (const auto& t : terms) {
    if (!out.empty()) out += sep;
    out += t;
  }
  return out;
}

std::vector<std::string> phrases(const SearchTerms& terms, const std::vector<bool>* prefixable) {
  std::vector<std::string> out;
  for (size_t i = 0; i < terms.words.size(); ++i) {
    const auto& w = terms.words[i];
    bool prefix = prefixable && i < prefixable->size() && (*prefixable)[i] &&
                  !terms.function_words_only && w.size() >= 3;
    out.push_back(fts_phrase(w) + (prefix ? "*" : ""));
  }
  return out;
}

// Narrows the index to the project's tokens; the exact project is checked on the record.
std::string project_scope(const std::string& project) {
  bool has_word = std::any_of(project.begin(), project.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u);
  });
  return has_word ? " AND project : " + fts_phrase(project) : "";
}

}  // namespace

std::vector<SearchStage> search_stages(const SearchTerms& terms,
                                       const std::vector<bool>& prefixable,
                                       const std::string& project) {
  std::vector<SearchStage> out;
  if (terms.words.empty()) return out;
  std::string scope = project.empty() ? "" : project_scope(project);
  auto exact = phrases(terms, nullptr), prefix = phrases(terms, &prefixable);
  auto add = [&](const std::vector<std::string>& words, const char* op) {
    std::string match = "(" + join(words, op) + ")" + scope;
    for (const auto& s : out)
      if (s.match == match) return;
    out.push_back({match, exact});
  };
  add(exact, " AND ");
  add(prefix, " AND ");
  if (terms.words.size() > 1) {
    add(exact, " OR ");
    add(prefix, " OR ");
  }
  return out;
}

}  // namespace vorlo::store
