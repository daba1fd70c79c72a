#include "store/search_plan.h"

#include <algorithm>
#include <cctype>

namespace vorlo::store {

std::string fts_phrase(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {

// Narrows the index to the project's tokens; the exact project is checked on the record.
std::string project_scope(const std::string& project) {
  bool has_word = std::any_of(project.begin(), project.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u);
  });
  return has_word ? " AND project : " + fts_phrase(project) : "";
}

// One stage: the words joined by op, each exact or, with longer, as its forms. Empty when a word
// can find nothing and op is AND; with OR such a word is left out.
SearchStage stage(const std::vector<SearchWord>& words, const char* op, bool longer) {
  SearchStage out;
  bool any = std::string(op) == " OR ";
  for (const auto& w : words) {
    std::string part;
    if (!longer || !w.prefix) {
      part = w.exact;
      out.idfs.push_back(w.idf);
    } else if (w.forms.empty()) {
      if (!any) return {};
      continue;
    } else {
      for (const auto& f : w.forms) {
        part += (part.empty() ? "" : " OR ") + f;
        out.idfs.push_back(w.forms_idf);
      }
      if (w.forms.size() > 1) part.insert(0, "(").append(")");
    }
    if (!out.match.empty()) out.match += op;
    out.match += part;
  }
  return out;
}

}  // namespace

std::vector<SearchStage> search_stages(const std::vector<SearchWord>& words,
                                       const SearchScope& shape, const std::string& project) {
  std::vector<SearchStage> out;
  if (words.empty()) return out;
  std::string scope = project.empty() ? "" : project_scope(project);
  auto add = [&](SearchStage s) {
    if (s.match.empty()) return;
    s.match = "(" + s.match + ")" + scope;
    for (const auto& earlier : out)
      if (earlier.match == s.match) return;
    out.push_back(std::move(s));
  };
  add(stage(words, " AND ", false));
  add(stage(words, " AND ", true));
  std::vector<SearchWord> found;
  for (const auto& w : words)
    if (w.prefix ? !w.forms.empty() : w.matches > 0) found.push_back(w);
  if (found.size() > 1 && found.size() < words.size()) {
    // Walking far back for records that hold several common words costs more than it finds.
    int64_t rarest = -1;
    for (const auto& w : found) {
      int64_t n = w.prefix ? w.forms_matches : w.matches;
      if (n >= 0 && (rarest < 0 || n < rarest)) rarest = n;
    }
    auto s = stage(found, " AND ", true);
    if (shape.walk > 0 && rarest > shape.walk)
      s.floor = std::max<int64_t>(0, shape.newest - shape.walk * shape.rows / rarest);
    add(std::move(s));
  }
  if (words.size() > 1) {
    // Records holding one of the rarest words, as many as the window holds all of, ranked on
    // every word: the phrases of the narrowing part weigh nothing.
    std::vector<SearchWord> rare;
    for (const auto& w : words)
      if (w.matches > 0) rare.push_back(w);
    std::stable_sort(rare.begin(), rare.end(), [](const SearchWord& a, const SearchWord& b) {
      return a.matches < b.matches;
    });
    const size_t present = rare.size();
    int64_t held = 0;
    size_t n = 0;
    while (n < rare.size() && held + rare[n].matches <= shape.window) held += rare[n++].matches;
    rare.resize(n);
    if (!rare.empty() && rare.size() < present) {
      auto narrow = stage(rare, " OR ", false), any = stage(words, " OR ", false);
      SearchStage s{"(" + narrow.match + ") AND (" + any.match + ")",
                    std::vector<double>(narrow.idfs.size(), 0.0)};
      s.idfs.insert(s.idfs.end(), any.idfs.begin(), any.idfs.end());
      add(std::move(s));
    }
    add(stage(words, " OR ", false));
    add(stage(words, " OR ", true));
  }
  return out;
}

}  // namespace vorlo::store
