#include "store/search_plan.h"

#include <algorithm>

namespace vorlo::store {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string join(const std::vector<std::string>& terms, const char* sep) {
  std::string out;
  for (const auto& t : terms) {
    if (!out.empty()) out += sep;
    out += t;
  }
  return out;
}

// The last word may also find the longer words it begins (the text being typed) when it has
// three characters or more and is no function word; the prefix of a shorter word reaches a
// large part of the index, and every prefix costs a read of all the words it begins.
std::vector<std::string> phrases(const SearchTerms& terms, bool prefix) {
  std::vector<std::string> out;
  for (const auto& w : terms.words) out.push_back(quoted(w));
  if (prefix && !terms.function_words_only && terms.words.back().size() >= 3) out.back() += "*";
  return out;
}

// Narrows the index to the project's tokens; the exact project is checked on the record.
std::string project_scope(const std::string& project) {
  bool has_word = std::any_of(project.begin(), project.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u);
  });
  return has_word ? " AND project : " + quoted(project) : "";
}

}  // namespace

std::vector<SearchStage> search_stages(const SearchTerms& terms, const std::string& project) {
  std::vector<SearchStage> out;
  if (terms.words.empty()) return out;
  std::string scope = project.empty() ? "" : project_scope(project);
  auto exact = phrases(terms, false), prefix = phrases(terms, true);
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
