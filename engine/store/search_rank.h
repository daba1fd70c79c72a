#pragma once
// vorlo_rank(memories_fts, idf...): bm25 over the full-text index as FTS5's bm25() computes it
// (k1 1.2, b 0.75, content 1, tags 2, project 1), with the inverse document frequency of each
// phrase given by the caller. FTS5's bm25() counts every match of every phrase to find it,
// which costs as much as ranking them all; the caller gives an estimate read from a bounded
// count instead.
#include <string>

#include "store/db.h"

namespace vorlo::store {

inline constexpr const char* kSearchRankFunction = "vorlo_rank";

// Registers vorlo_rank on this connection.
Result<void> register_search_rank(Db& db);

// The inverse document frequency of a phrase found in `matches` of `rows` records.
double inverse_document_frequency(int64_t rows, int64_t matches);

}  // namespace vorlo::store
