#pragma once
// Memories and queries for the engine benchmark: French and English sentences made of common
// words ("de", "the"), everyday nouns ("dentiste", "user") and a long tail of rare words, in
// the proportions of real notes, so common-word searches cost what they cost for users.
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "store/memories.h"

namespace vorlo::bench {

class Corpus {
 public:
  explicit Corpus(unsigned seed = 42) : rng_(seed) {}

  // The memory numbered n (its id is "m<n>"), the same for every run.
  store::Memory memory(int n);

  // A word of the long tail that some memories hold.
  std::string rare_word();
  // Everyday words: rank 0 is the most common.
  static const std::vector<std::string>& everyday_words();

 private:
  std::mt19937 rng_;
};

struct QueryClass {
  std::string name;
  std::vector<std::string> queries;
};

// One common word, two words, a rare word, an absent word, an assistant's sentence in French
// and in English, and "de" alone.
std::vector<QueryClass> query_classes(Corpus& corpus);

}  // namespace vorlo::bench
