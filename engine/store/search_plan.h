#pragma once
// The ranking of a search and the full-text expressions that find its candidates.
//
// A record's score is the sum of the weights of the query words it holds (in any column and in
// any of a word's forms: store/search_tokenizer.h); a word's weight is its inverse document
// frequency (store/search_rank.h), so rare words count most. Of two records with the same
// score, the newer (higher seq) comes first. The reply is the best `limit` records by that
// order over every record that holds a word, found without reading them all (MaxScore): with
// the words sorted by weight, once `limit` records are kept, the lightest words whose weights
// add up to no more than the last kept score cannot lift a record into the reply by
// themselves, so only records holding one of the heavier words are read further, newest first,
// and the search ends when none is left or no word is heavy enough.
#include <cstdint>
#include <string>
#include <vector>

namespace vorlo::store {

struct SearchWord {
  std::vector<std::string> phrases;  // FTS5 phrases: a record holds the word when it holds one
  double weight = 0;
};

// A word as an FTS5 phrase: quoted, so that no query text is read as syntax.
std::string fts_phrase(const std::string& word);

struct WordsMatch {
  // Records holding one of words[from...], in the project's tokens when one is given; the
  // phrases of every word come first, in word order.
  std::string match;
  std::vector<int> phrase_word;  // the word of each of those first phrases
};
// words sorted by weight, lightest first.
WordsMatch words_match(const std::vector<SearchWord>& words, size_t from,
                       const std::string& project);

// Records holding every word, in the project's tokens when one is given. When `limit` of them
// are in the reply's scope they are the reply: no record scores more, and they are the newest.
std::string every_word_match(const std::vector<SearchWord>& words, const std::string& project);

// The words a record holds, as bits, from the phrases it holds (vorlo_matched).
uint64_t held_words(const WordsMatch& m, uint64_t held_phrases);
// The score of a record holding those words: their weights added lightest first.
double score(const std::vector<SearchWord>& words, uint64_t held);
// How many of the lightest words add up to no more than `threshold`.
size_t light_words(const std::vector<SearchWord>& words, double threshold);

}  // namespace vorlo::store
