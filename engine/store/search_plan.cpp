/*
 * Builds the FTS5 match expressions that find a search's candidates, scores a record from where it
 * holds each phrase, and works out which words can still lift a record into the reply. Words are
 * first ordered by sort_words. words_match and every_word_match then list every word's phrases
 * first, in that order, with phrase_word naming the word of each. score() walks the hits in that
 * same order. bound, required_words and light_words use the same products, so the pruning agrees
 * with score().
 */
#include "store/search_plan.h"

#include <algorithm>
#include <cctype>

namespace vorlo::store {
namespace {

constexpr double kStemForm = 0.6;
constexpr double kLooseForm = 0.3;
constexpr double kProjectOnly = 0.25;
constexpr double kLift = 0.2;
constexpr uint32_t kShortText = 16;

// Narrows the index to the project's tokens; the exact project is checked on the record.
std::string project_scope(const std::string& project) {
  // A name with no letter, digit or non-ASCII byte gives no token to match, so no scope is added
  // and only the record's own project narrows the reply.
  bool has_word = std::any_of(project.begin(), project.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u);
  });
  return has_word ? " AND project : " + fts_phrase(project) : "";
}

// One phrase_word entry per phrase, in order. Example: words {a:[p1,p2], b:[p3]} give "p1 OR p2 OR
// p3" and phrase_word {0,0,1}.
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

std::string fts_phrase(const std::string& text) {
  std::string out = "\"";
  // A quote inside is doubled: a"b becomes "a""b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

SearchWord typed_word(const std::string& text, const std::string& folded, double weight) {
  return {{fts_phrase(text)}, Form::stem, folded, weight};
}

WordsMatch words_match(const std::vector<SearchWord>& words, size_t from,
                       const std::string& project, size_t required) {
  // A word that must be held is one of words[from...]: holding each says enough.
  if (required < words.size()) return every_word_match(words, required, project);
  WordsMatch out;
  out.match = "(" + any_of(words, 0, &out.phrase_word) + ")";
  // This group only filters and records no phrase_word entries, so score() reads only the leading
  // group's hits.
  if (from > 0) out.match += " AND (" + any_of(words, from, nullptr) + ")";
  out.match += project.empty() ? "" : project_scope(project);
  return out;
}

WordsMatch every_word_match(const std::vector<SearchWord>& words, size_t from,
                            const std::string& project) {
  WordsMatch out;
  out.match = "(" + any_of(words, 0, &out.phrase_word) + ")";
  for (size_t i = from; i < words.size(); ++i) {
    std::string any;
    for (const auto& p : words[i].phrases) any += (any.empty() ? "" : " OR ") + p;
    out.match += " AND (" + any + ")";
  }
  out.match += project.empty() ? "" : project_scope(project);
  return out;
}

double score(const std::vector<SearchWord>& words, const WordsMatch& m,
             const std::vector<PhraseHit>& hits, uint32_t length,
             const std::vector<uint8_t>* typed) {
  double total = 0;
  size_t p = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const SearchWord& w = words[i];
    double best = 0;
    // p advances through all phrases of every word, so word i reads exactly its own hits; a word
    // holding none adds 0.
    for (size_t k = 0; k < w.phrases.size() && p < hits.size() && p < m.phrase_word.size();
         ++k, ++p) {
      const PhraseHit& h = hits[p];
      if (h.text == 0 && !h.project) continue;
      const bool stands_out = h.text >= 2 || length <= kShortText;
      const double place = h.text > 0 ? (stands_out ? 1 + kLift : 1) : kProjectOnly;
      const uint8_t where = h.text > 0 ? kTypedInText : kTypedInProject;
      // No typed vector means the upper bound, scored as typed. Example: weight 2, a stem-mate
      // only, in the project name only: 2 x 0.6 x 0.25 = 0.3.
      const double form = w.form == Form::loose                                ? kLooseForm
                          : w.typed.empty() || !typed || ((*typed)[i] & where) ? 1
                                                                               : kStemForm;
      best = std::max(best, form * place);
    }
    total += w.weight * best;
  }
  return total;
}

double bound(const SearchWord& word) {
  // The same product as the word's part of a score at its best, to the last bit.
  return word.weight * ((word.form == Form::loose ? kLooseForm : 1) * (1 + kLift));
}

void sort_words(std::vector<SearchWord>& words) {
  std::sort(words.begin(), words.end(), [](const SearchWord& a, const SearchWord& b) {
    const double x = bound(a), y = bound(b);
    return x != y ? x < y : a.phrases < b.phrases;
  });
}

size_t required_words(const std::vector<SearchWord>& words, double threshold, bool ties_lose) {
  auto below = [&](double x) { return ties_lose ? x <= threshold : x < threshold; };
  size_t r = words.size();
  // Example: bounds 1, 2, 5 and threshold 4. At r=3 the others sum to 3, below 4, so words[2] is
  // required. At r=2 they sum to 6, so the loop stops and returns 2.
  for (; r > 0; --r) {
    // The most a record without words[r - 1] can score, added in the order of a score.
    double others = 0;
    for (size_t j = 0; j < words.size(); ++j)
      if (j != r - 1) others += bound(words[j]);
    if (!below(others)) break;
  }
  return r;
}

size_t light_words(const std::vector<SearchWord>& words, double threshold, bool ties_lose) {
  double sum = 0;
  size_t n = 0;
  auto below = [&](double x) { return ties_lose ? x <= threshold : x < threshold; };
  while (n < words.size() && below(sum + bound(words[n]))) sum += bound(words[n++]);
  return n;
}

}  // namespace vorlo::store
