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

std::string any_of(const std::vector<SearchWord>& words, size_t from,
                   std::vector<int>* phrase_word) {
  std::string out;
  for (size_t i = from; i < words.size(); ++i)
    for (const auto& p : words[i].phrases) {
      out += (out.empty() ? "" : " OR ") + p;
      if (phrase_word) phrase_word->push_back(static_cast<int>(i));
    }
  return out;
}

}  // namespace

WordsMatch words_match(const std::vector<SearchWord>& words, size_t from,
                       const std::string& project) {
  WordsMatch out;
  out.match = "(" + any_of(words, 0, &out.phrase_word) + ")";
  if (from > 0) out.match += " AND (" + any_of(words, from, nullptr) + ")";
  out.match += project.empty() ? "" : project_scope(project);
  return out;
}

std::string every_word_match(const std::vector<SearchWord>& words, const std::string& project) {
  std::string out;
  for (const auto& w : words) {
    std::string any;
    for (const auto& p : w.phrases) any += (any.empty() ? "" : " OR ") + p;
    out += (out.empty() ? "(" : " AND (") + any + ")";
  }
  return out + (project.empty() ? "" : project_scope(project));
}

uint64_t held_words(const WordsMatch& m, uint64_t held_phrases) {
  uint64_t out = 0;
  for (size_t p = 0; p < m.phrase_word.size() && p < 64; ++p)
    if (held_phrases >> p & 1) out |= uint64_t{1} << m.phrase_word[p];
  return out;
}

double score(const std::vector<SearchWord>& words, uint64_t held) {
  double s = 0;
  for (size_t i = 0; i < words.size() && i < 64; ++i)
    if (held >> i & 1) s += words[i].weight;
  return s;
}

size_t light_words(const std::vector<SearchWord>& words, double threshold) {
  double sum = 0;
  size_t n = 0;
  while (n < words.size() && sum + words[n].weight <= threshold) sum += words[n++].weight;
  return n;
}

}  // namespace vorlo::store
