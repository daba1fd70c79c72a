#pragma once
// The full-text queries a search runs, in order, until it has enough: every word as written,
// the same with words also standing for the longer words they begin, every word found at all
// (a word found nowhere, a typo, leaves the others together), any of the rare words (so
// that the newest matches of common words do not crowd them out), any word as written, the
// same with the longer words. A stage that would repeat an earlier one, or that can find
// nothing, is left out. Every text is quoted, so no query text is read as FTS5 syntax.
#include <cstdint>
#include <string>
#include <vector>

namespace vorlo::store {

// A word of the query as the stages look for it.
struct SearchWord {
  std::string exact;    // the word as an FTS5 phrase
  double idf = 0;       // of the exact word
  int64_t matches = 0;  // records holding the exact word (estimated when common)
  // Whether the word also stands for the longer words it begins, and then the phrases that find
  // them all (the index terms it begins, itself included when indexed; none: nothing begins
  // with it) with the frequency of any of them.
  bool prefix = false;
  std::vector<std::string> forms;
  double forms_idf = 0;
  int64_t forms_matches = -1;  // records holding any of them; -1: not counted
};

struct SearchStage {
  std::string match;         // the FTS5 expression
  std::vector<double> idfs;  // one per phrase of the expression, in its order
  int64_t floor = 0;         // the lowest seq it looks at
};

// What the stages are planned for.
struct SearchScope {
  int64_t window = 0;  // how many of a stage's newest matches are ranked
  int64_t rows = 0;    // records in the index
  int64_t newest = 0;  // the highest seq
  // A stage that only adds to the others reads about this many matches of its rarest word at
  // most: it looks at the newest records only.
  int64_t walk = 0;
};

// A word as an FTS5 phrase: quoted, so that no query text is read as syntax.
std::string fts_phrase(const std::string& word);

// project, when not empty, narrows every stage to records whose project holds its words.
std::vector<SearchStage> search_stages(const std::vector<SearchWord>& words,
                                       const SearchScope& scope, const std::string& project);

}  // namespace vorlo::store
