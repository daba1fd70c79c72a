#include "store/search_rank.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace vorlo::store {
namespace {

constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr std::array<double, 3> kColumnWeights = {1.0, 2.0, 1.0};  // content, tags, project

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* out, int argc,
          sqlite3_value** argv) {
  sqlite3_int64 rows = 0, tokens = 0;
  int length = 0;
  if (api->xRowCount(fts, &rows) != SQLITE_OK || api->xColumnTotalSize(fts, -1, &tokens) ||
      api->xColumnSize(fts, -1, &length)) {
    sqlite3_result_error(out, "vorlo_rank: index unreadable", -1);
    return;
  }
  double average = rows > 0 && tokens > 0 ? static_cast<double>(tokens) / rows : 1.0;
  double norm = kK1 * (1 - kB + kB * length / average);
  const void* blob = argc > 0 ? sqlite3_value_blob(argv[0]) : nullptr;
  int given = blob ? sqlite3_value_bytes(argv[0]) / static_cast<int>(sizeof(double)) : 0;
  double score = 0;
  for (int p = 0; p < api->xPhraseCount(fts); ++p) {
    double tf = 0;
    Fts5PhraseIter it;
    int col = 0, offset = 0;
    for (api->xPhraseFirst(fts, p, &it, &col, &offset); col >= 0;
         api->xPhraseNext(fts, &it, &col, &offset))
      if (col < static_cast<int>(kColumnWeights.size())) tf += kColumnWeights[col];
    double idf = 0;  // a phrase past the given ones (the project scope) adds nothing
    if (p < given)
      std::memcpy(&idf, static_cast<const char*>(blob) + p * sizeof(double), sizeof idf);
    if (tf > 0) score += idf * tf * (kK1 + 1) / (tf + norm);
  }
  sqlite3_result_double(out, -score);  // like bm25(): lower is better
}

}  // namespace

// Handed out through a bound pointer.
Result<fts5_api*> fts5_interface(Db& db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.handle(), "SELECT fts5(?1)", -1, &raw, nullptr) != SQLITE_OK)
    return fail(db.last_error());
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, sqlite3_finalize);
  fts5_api* api = nullptr;
  sqlite3_bind_pointer(raw, 1, &api, "fts5_api_ptr", nullptr);
  (void)sqlite3_step(raw);
  if (!api) return fail("FTS5 indisponible");
  return api;
}

Result<void> register_search_rank(Db& db) {
  auto api = fts5_interface(db);
  if (!api) return fail(api.error());
  int rc = (*api)->xCreateFunction(*api, kSearchRankFunction, nullptr, rank, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return {};
}

double inverse_document_frequency(int64_t rows, int64_t matches) {
  double idf = std::log((rows - matches + 0.5) / (matches + 0.5));
  return idf > 1e-6 ? idf : 1e-6;
}

std::string idf_blob(const std::vector<double>& idfs) {
  std::string out(idfs.size() * sizeof(double), '\0');
  if (!idfs.empty()) std::memcpy(out.data(), idfs.data(), out.size());
  return out;
}

}  // namespace vorlo::store
