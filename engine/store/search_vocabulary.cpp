#include "store/search_vocabulary.h"

#include <algorithm>

namespace vorlo::store {
namespace {

constexpr size_t kKeptLetters = 3;
// Vocabulary words read at most for one typo.
constexpr int kScanned = 512;

}  // namespace

bool one_edit_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (i == a.size()) return b.size() - a.size() <= 1;
  if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);
  if (a.substr(i + 1) == b.substr(i + 1)) return true;  // changed
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);  // swapped
}

Result<std::optional<std::vector<std::string>>> words_beginning(Db& db, const std::string& word,
                                                                size_t max) {
  // Past every word that begins with it: no byte of UTF-8 text is 0xFF.
  auto st =
      TRY(db.cached("SELECT word FROM search_words WHERE word > ?1 AND word < ?1 || x'FF'"
                    " LIMIT ?2"));
  st->bind(1, word).bind(2, static_cast<int64_t>(max) + 1);
  std::vector<std::string> out;
  while (TRY(st->next())) out.push_back(st->text(0));
  if (out.size() > max) return std::optional<std::vector<std::string>>{};
  return std::optional{out};
}

Result<std::vector<std::string>> typo_neighbours(Db& db, const std::string& word, size_t max) {
  std::vector<std::string> out;
  if (word.size() < kKeptLetters + 1 || max == 0) return out;
  auto keep = [&](const std::string& w) {
    if (w != word && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    return out.size() < max;
  };
  std::string from = word.substr(0, kKeptLetters), to = from;
  to.back() = static_cast<char>(static_cast<unsigned char>(to.back()) + 1);
  {
    auto st = TRY(db.cached(
        "SELECT word FROM search_words WHERE word >= ?1 AND word < ?2 AND length(word) BETWEEN ?3 "
        "AND ?4 LIMIT ?5"));
    st->bind(1, from).bind(2, to).bind(3, static_cast<int64_t>(word.size()) - 1);
    st->bind(4, static_cast<int64_t>(word.size()) + 1).bind(5, kScanned);
    while (TRY(st->next())) {
      auto w = st->text(0);
      if (one_edit_apart(word, w) && !keep(w)) return out;
    }
  }
  std::vector<std::string> variants;
  for (size_t i = 0; i < kKeptLetters; ++i)
    variants.push_back(word.substr(0, i) + word.substr(i + 1));
  for (size_t i = 0; i < kKeptLetters; ++i) {
    std::string w = word;
    std::swap(w[i], w[i + 1]);
    variants.push_back(w);
  }
  auto st = TRY(db.cached("SELECT 1 FROM search_words WHERE word = ?1"));
  for (const auto& v : variants) {
    st->reset();
    if (TRY(st->bind(1, v).next()) && !keep(v)) break;
  }
  return out;
}

}  // namespace vorlo::store
