#pragma once
// vorlo_matched(memories_fts): which phrases of the full-text expression the current record
// holds, as bits (bit p for phrase p, in the expression's order; phrases past the 63rd are not
// told). The search scores records from it (store/search_plan.h).
#include <cstdint>

#include "store/db.h"

namespace vorlo::store {

inline constexpr const char* kMatchedFunction = "vorlo_matched";
inline constexpr int kMatchedPhrases = 63;

// Registers vorlo_matched on this connection.
Result<void> register_search_rank(Db& db);

// The weight of a word found in `matches` of `rows` records: ln(1 + (rows - matches + 0.5) /
// (matches + 0.5)), always above zero, the rarer the heavier.
double inverse_document_frequency(int64_t rows, int64_t matches);

}  // namespace vorlo::store
