#include "store/search_rank.h"

#include <cmath>

#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

void matched(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* out, int,
             sqlite3_value**) {
  sqlite3_int64 held = 0;
  const int phrases = std::min(api->xPhraseCount(fts), kMatchedPhrases);
  for (int p = 0; p < phrases; ++p) {
    Fts5PhraseIter it;
    int col = -1, offset = 0;
    if (api->xPhraseFirst(fts, p, &it, &col, &offset) == SQLITE_OK && col >= 0)
      held |= sqlite3_int64{1} << p;
  }
  sqlite3_result_int64(out, held);
}

}  // namespace

Result<void> register_search_rank(Db& db) {
  auto api = fts5_api_of(db.handle());
  if (!api) return fail(api.error());
  int rc = (*api)->xCreateFunction(*api, kMatchedFunction, nullptr, matched, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return {};
}

double inverse_document_frequency(int64_t rows, int64_t matches) {
  return std::log1p((static_cast<double>(rows - matches) + 0.5) /
                    (static_cast<double>(matches) + 0.5));
}

}  // namespace vorlo::store
