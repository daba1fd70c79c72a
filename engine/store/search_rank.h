#pragma once
// vorlo_score(memories_fts): the score of the current record (store/search_plan.h) for the
// connection's ScorePlan, from where and how often it holds each phrase of the expression and
// which words it holds as typed (its columns read through the tokenizer), or -1 when it scores
// below the plan's threshold (then its columns are read only when it might not).
#include <cstdint>
#include <limits>
#include <vector>

#include "store/db.h"
#include "store/search_plan.h"

namespace vorlo::store {

inline constexpr const char* kScoreFunction = "vorlo_score";

// What vorlo_score scores by, set by the search before it steps its statement.
struct ScorePlan {
  const std::vector<SearchWord>* words = nullptr;  // none: every record scores 0
  const WordsMatch* match = nullptr;
  sqlite3* db = nullptr;        // the connection, to read a record's words
  double threshold = -1;        // records scoring less are told as -1
  bool ties_lose = false;       // and those scoring as much
  std::vector<PhraseHit> hits;  // scratch
};

// Registers vorlo_score on this connection, scoring by its plan.
Result<void> register_search_rank(Db& db);
ScorePlan& score_plan(Db& db);

// The weight of a word found in `matches` of `rows` records: ln(1 + (rows - matches + 0.5) /
// (matches + 0.5)), always above zero, the rarer the heavier.
double inverse_document_frequency(int64_t rows, int64_t matches);

}  // namespace vorlo::store
