#include "store/search_rank.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

constexpr int kTextColumns = 2;  // content and tags; the project's name comes next

bool holds(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Which words of the plan the record holds as typed, read from the columns that hold them.
std::vector<uint8_t> typed_words(const Fts5ExtensionApi* api, Fts5Context* fts,
                                 const ScorePlan& plan) {
  const auto& words = *plan.words;
  std::vector<uint8_t> out(words.size(), 0);
  bool in_text = false, in_project = false;
  for (size_t p = 0; p < plan.hits.size(); ++p) {
    if (words[static_cast<size_t>(plan.match->phrase_word[p])].typed.empty()) continue;
    in_text = in_text || plan.hits[p].text > 0;
    in_project = in_project || plan.hits[p].project;
  }
  auto read = [&](int col, uint8_t bit) {
    const char* text = nullptr;
    int size = 0;
    if (api->xColumnText(fts, col, &text, &size) != SQLITE_OK || !text) return;
    // The words alone, as the index holds them: no stems to work out.
    auto held = folded_words(plan.db, std::string_view(text, static_cast<size_t>(size)));
    if (!held) return;
    for (size_t i = 0; i < words.size(); ++i)
      if (!words[i].typed.empty() && holds(*held, words[i].typed)) out[i] |= bit;
  };
  if (in_text) {
    read(0, kTypedInText);
    read(1, kTypedInText);
  }
  if (in_project) read(kTextColumns, kTypedInProject);
  return out;
}

void scored(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* out, int,
            sqlite3_value**) {
  auto& plan = *static_cast<ScorePlan*>(api->xUserData(fts));
  if (!plan.words || !plan.match) {
    sqlite3_result_double(out, 0);
    return;
  }
  const size_t phrases =
      std::min(plan.match->phrase_word.size(), static_cast<size_t>(api->xPhraseCount(fts)));
  plan.hits.assign(phrases, PhraseHit{});
  for (size_t p = 0; p < phrases; ++p) {
    Fts5PhraseIter it;
    int col = -1, offset = 0;
    if (api->xPhraseFirst(fts, static_cast<int>(p), &it, &col, &offset) != SQLITE_OK) continue;
    for (; col >= 0; api->xPhraseNext(fts, &it, &col, &offset)) {
      if (col < kTextColumns)
        ++plan.hits[p].text;
      else
        plan.hits[p].project = true;
    }
  }
  auto loses = [&plan](double s) {
    return s < plan.threshold || (plan.ties_lose && s <= plan.threshold);
  };
  // The most it can score (as typed, a text of no words) first: most records stop there, or at
  // the most it can score in its length; its words are read last.
  if (loses(score(*plan.words, *plan.match, plan.hits, 0, nullptr))) {
    sqlite3_result_double(out, -1);
    return;
  }
  int size = 0;
  if (api->xColumnSize(fts, 0, &size) != SQLITE_OK) size = 0;
  const auto length = static_cast<uint32_t>(size);
  if (loses(score(*plan.words, *plan.match, plan.hits, length, nullptr))) {
    sqlite3_result_double(out, -1);
    return;
  }
  const auto typed = typed_words(api, fts, plan);
  const double s = score(*plan.words, *plan.match, plan.hits, length, &typed);
  sqlite3_result_double(out, loses(s) ? -1 : s);
}

}  // namespace

ScorePlan& score_plan(Db& db) { return db.kept<ScorePlan>(); }

Result<void> register_search_rank(Db& db) {
  auto api = fts5_api_of(db.handle());
  if (!api) return fail(api.error());
  int rc = (*api)->xCreateFunction(*api, kScoreFunction, &score_plan(db), scored, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return {};
}

double inverse_document_frequency(int64_t rows, int64_t matches) {
  return std::log1p((static_cast<double>(rows - matches) + 0.5) /
                    (static_cast<double>(matches) + 0.5));
}

}  // namespace vorlo::store
