#pragma once
// The ranking of a search and the full-text expressions that find its candidates.
//
// Each query word stands for one phrase, the word with its stems (store/search_tokenizer.h),
// or, found nowhere, for loose phrases: the longer words it begins and the words one edit from
// it. A record's score is the sum over the query words it holds of
//
//   weight(word) x max over the word's phrases it holds of form x place
//
// where form is 1 for the word as typed (the record holds the very word, accents aside), 0.6
// for a stem-mate only ("cours" for "courir"), 0.3 for a loose phrase; place is 1.2 when the
// phrase is in the text or the tags at least twice or in a text of 16 words or fewer, 1 when
// it is there otherwise, and 0.25 when it is in the project's name only (the form then read in
// the name). A word's weight is its inverse document frequency (store/search_rank.h) over the
// records holding one of its phrases, so rare words count most; a word found nowhere weighs no
// more than the lightest word found. The words are added in one order (by bound, then by
// phrase), whatever the query's. Of two records with the same score, the newer (higher seq)
// comes first.
//
// The reply is the best `limit` records by that order over every record that holds a phrase,
// found without reading them all (MaxScore): with the words sorted by bound (the most a word
// can add: weight x its best form x 1.2), once `limit` records are kept, the lightest words
// whose bounds add up to less than the last kept score (or as much, once the last kept record is
// newer than those left to read) cannot lift a record into the reply by themselves, and a heavy
// word without which the bounds of the others add up to less must be held, so only records
// holding one of the heavier words and each word that must be held are read further, newest
// first, and the search ends when none is left or no word is heavy enough.
#include <cstdint>
#include <string>
#include <vector>

namespace vorlo::store {

enum class Form { stem, loose };

struct SearchWord {
  std::vector<std::string> phrases;  // FTS5 phrases: a record holds the word when it holds one
  Form form = Form::stem;
  std::string typed;  // the word as the index holds it (stem form only); empty: any form is
  double weight = 0;
  int64_t records = 0;  // how many records hold it, as weighed (0: not counted)
};

// A word as an FTS5 phrase: quoted, so that no query text is read as syntax.
std::string fts_phrase(const std::string& word);

// A word of the query found in the store: `text` as typed, `folded` as the index holds it.
SearchWord typed_word(const std::string& text, const std::string& folded, double weight);

struct WordsMatch {
  // Records holding one of words[from...] and each of words[required...], in the project's
  // tokens when one is given; the phrases of every word come first, in word order.
  std::string match;
  std::vector<int> phrase_word;  // the word of each of those first phrases
};
// words sorted by bound, lightest first.
WordsMatch words_match(const std::vector<SearchWord>& words, size_t from,
                       const std::string& project, size_t required = SIZE_MAX);

// Records holding every one of words[from...] (and, like words_match, the phrases of every
// word first), in the project's tokens when one is given.
WordsMatch every_word_match(const std::vector<SearchWord>& words, size_t from,
                            const std::string& project);

// Where a record holds a phrase: times in its text and tags, and whether in its project's name.
struct PhraseHit {
  uint32_t text = 0;
  bool project = false;
};
inline constexpr uint8_t kTypedInText = 1, kTypedInProject = 2;
// The score of a record holding those phrases (one per phrase of m, in order), its text
// `length` words long, holding each word as typed where `typed` says (kTyped... bits per word;
// none: everywhere, the most it can score): the words' parts added in the words' order.
double score(const std::vector<SearchWord>& words, const WordsMatch& m,
             const std::vector<PhraseHit>& hits, uint32_t length,
             const std::vector<uint8_t>* typed);
// The most a word can add to a score.
double bound(const SearchWord& word);
// Sorts the words by bound, then by phrases: the order of their sum.
void sort_words(std::vector<SearchWord>& words);
// The first of the heaviest words that every record must hold to score `threshold` or more (to
// score more, when `ties_lose`): the bounds of the other words add up to less. words.size():
// none.
size_t required_words(const std::vector<SearchWord>& words, double threshold, bool ties_lose);
// How many of the lightest words have bounds that add up to less than `threshold` (or as much,
// when `ties_lose`).
size_t light_words(const std::vector<SearchWord>& words, double threshold, bool ties_lose);

}  // namespace vorlo::store
