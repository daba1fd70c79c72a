#pragma once
// vorlo_rank(memories_fts, idfs): bm25 over the full-text index as FTS5's bm25() computes it
// (k1 1.2, b 0.75, content 1, tags 2, project 1), with the inverse document frequency of each
// phrase of the expression given by the caller, in the expression's order, as a blob of doubles
// (idf_blob). FTS5's bm25() counts every match of every phrase to find it, which costs as much
// as ranking them all; the caller gives an estimate read from the newest matches instead.
#include <string>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

inline constexpr const char* kSearchRankFunction = "vorlo_rank";

// Registers vorlo_rank on this connection.
Result<void> register_search_rank(Db& db);

// The FTS5 interface of the connection.
Result<fts5_api*> fts5_interface(Db& db);

// The inverse document frequency of a phrase found in `matches` of `rows` records.
double inverse_document_frequency(int64_t rows, int64_t matches);

// The frequencies as vorlo_rank reads them.
std::string idf_blob(const std::vector<double>& idfs);

}  // namespace vorlo::store
