#pragma once
// Memories and queries for the engine benchmark, in French and English: function words ("de",
// "the") and a long-tailed vocabulary of 40,000 lemmas per language, each used in several
// inflections ("marcher", "marchait", "marches"; "walk", "walked", "walking"), drawn by
// Zipf's law (the word of rank r about 1/r as often as the first), so that common words are
// held by a large part of the store and most words by a handful of memories, as in real notes.
// Every query is new: a round never asks a query twice, so no count kept by the engine answers
// for a query it has not met.
#include <string>
#include <vector>

#include "store/memories.h"

namespace vorlo::bench {

class Corpus {
 public:
  // The memory numbered n (its id is "m<n>"), the same for every run. One memory in 50 is a
  // distractor of a relevance fact (bench_relevance.h): it holds some of the fact's own words.
  static store::Memory memory(int n);

  // The query numbered n of a class, the same for every run.
  static std::string common_word(int n);            // one word of the first 40 ranks
  static std::string two_words(int n);              // two words of the first 3,000 ranks
  static std::string rare_word(int n);              // a word of rank 8,000 to 40,000
  static std::string absent_word(int n);            // a word no memory holds
  static std::string sentence(int n, bool french);  // an assistant's question, 8 to 12 words
  // A memory as an assistant stores it, for the first search after a write.
  static std::string new_note(int n);
};

struct QueryClass {
  std::string name;
  std::string (*query)(int n);
};

// One common word, two words, a rare word, an absent word, an assistant's sentence in French
// and in English.
std::vector<QueryClass> query_classes();

}  // namespace vorlo::bench
