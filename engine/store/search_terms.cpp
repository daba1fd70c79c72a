/*
 * Turns a query text into the words a search looks for. The text is cut to kMaxQueryBytes at a
 * character boundary and split at every ASCII character other than a letter or digit, and at a few
 * non-ASCII punctuation marks. Each piece is lower-cased and kept once, in query order, and pieces
 * made only of combining marks are dropped. Function words are then removed unless nothing else is
 * left, and the list is cut to kMaxQueryTerms.
 */
#include "store/search_terms.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace vorlo::store {
namespace {

// Words that carry no subject in French or English notes and questions.
const std::unordered_set<std::string_view>& function_words() {
  // Holds lower-case forms only, so a word must be lowered before lookup, as search_terms does.
  static const std::unordered_set<std::string_view> words = {
      // French
      "a", "à", "afin", "ai", "au", "aux", "avec", "c", "ça", "ce", "ceci", "cela", "ces", "cet",
      "cette", "chez", "comme", "comment", "d", "dans", "de", "des", "donc", "dont", "du", "elle",
      "elles", "en", "es", "est", "et", "été", "être", "eu", "il", "ils", "j", "je", "l", "la",
      "le", "les", "leur", "leurs", "lui", "m", "ma", "mais", "me", "mes", "moi", "mon", "n", "ne",
      "ni", "nos", "notre", "nous", "on", "ont", "ou", "où", "par", "pas", "pour", "qu", "quand",
      "que", "quel", "quelle", "quelles", "quels", "qui", "quoi", "s", "sa", "sans", "se", "ses",
      "si", "son", "sont", "sur", "t", "ta", "te", "tes", "toi", "ton", "tu", "un", "une", "vos",
      "votre", "vous", "y",
      // English
      "about", "an", "and", "any", "are", "as", "at", "be", "been", "but", "by", "can", "could",
      "did", "do", "does", "for", "from", "had", "has", "have", "he", "her", "him", "his", "how",
      "i", "if", "in", "into", "is", "it", "its", "me", "my", "of", "on", "or", "our", "she", "so",
      "than", "that", "the", "their", "them", "then", "there", "these", "they", "this", "those",
      "to", "was", "we", "were", "what", "when", "where", "which", "who", "whom", "why", "will",
      "with", "would", "you", "your"};
  return words;
}

// Punctuation outside ASCII that separates words as a blank does: typographic quotes and
// apostrophes, non-breaking spaces, dashes, the ellipsis.
constexpr std::array<std::string_view, 11> kSeparators = {"\u2019", "\u2018", "\u00ab", "\u00bb",
                                                          "\u00a0", "\u202f", "\u2013", "\u2014",
                                                          "\u2026", "\u201c", "\u201d"};

// Returns how many bytes at i separate words, 0 when the byte belongs to a word. An ASCII byte
// other than a letter or digit is a one-byte separator. A non-ASCII byte separates only where one
// of kSeparators begins, so accented letters stay inside words.
size_t separator_at(std::string_view text, size_t i) {
  auto u = static_cast<unsigned char>(text[i]);
  if (u < 0x80) return std::isalnum(u) ? 0 : 1;
  for (auto s : kSeparators)
    if (text.substr(i, s.size()) == s) return s.size();
  return 0;
}

// ASCII and the Latin-1 capitals (À to Þ) to lower case.
std::string lower(std::string word) {
  for (size_t i = 0; i < word.size(); ++i) {
    auto u = static_cast<unsigned char>(word[i]);
    if (u < 0x80) {
      word[i] = static_cast<char>(std::tolower(u));
    } else if (u == 0xC3 && i + 1 < word.size()) {
      auto n = static_cast<unsigned char>(word[i + 1]);
      // In UTF-8 these capitals are C3 80 to C3 9E, and their lower case lies 0x20 higher in the
      // second byte. 0x97 is the multiplication sign, which has no lower case. The second byte is
      // skipped so it is never read as a lead byte.
      if (n >= 0x80 && n <= 0x9E && n != 0x97) word[i + 1] = static_cast<char>(n + 0x20);
      ++i;
    }
  }
  return word;
}

// Only combining marks (U+0300 to U+036F) standing alone: the index reads no word there.
bool only_combining_marks(std::string_view word) {
  for (size_t i = 0; i + 1 < word.size(); i += 2) {
    auto lead = static_cast<unsigned char>(word[i]);
    auto next = static_cast<unsigned char>(word[i + 1]);
    if (!(lead == 0xCC && next >= 0x80 && next <= 0xBF) &&
        !(lead == 0xCD && next >= 0x80 && next <= 0xAF))
      return false;
  }
  // A trailing odd byte is never checked by the loop, so an odd length is refused here.
  return word.size() % 2 == 0;
}

// The text cut to at most max bytes, at the start of a character.
std::string_view bounded(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

bool is_function_word(std::string_view word) { return function_words().contains(word); }

SearchTerms search_terms(std::string_view text) {
  text = bounded(text, kMaxQueryBytes);
  std::vector<std::string> all;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty() && !only_combining_marks(cur)) {
      auto w = lower(std::move(cur));
      if (std::find(all.begin(), all.end(), w) == all.end()) all.push_back(std::move(w));
    }
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (size_t sep = separator_at(text, i)) {
      flush();
      i += sep;
    } else {
      cur.push_back(text[i++]);
    }
  }
  flush();

  SearchTerms out;
  for (auto& w : all)
    if (!is_function_word(w)) out.words.push_back(std::move(w));
  // A query made only of function words, such as "où est", keeps them all and sets the flag rather
  // than looking for nothing.
  if (out.words.empty() && !all.empty()) {
    out.words = std::move(all);
    out.function_words_only = true;
  }
  // The cut comes after function words are removed, so up to twelve other words survive however
  // many function words precede them.
  if (out.words.size() > kMaxQueryTerms) out.words.resize(kMaxQueryTerms);
  return out;
}

}  // namespace vorlo::store
