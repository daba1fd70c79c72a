#include "store/search_memories.h"

#include <map>
#include <set>

#include "store/search_plan.h"
#include "store/search_rank.h"

namespace vorlo::store::memories {
namespace {

constexpr int kSearchCandidates = 1000;
constexpr int kMaxCountedMatches = 20000;

Result<std::vector<Memory>> collect(Stmt& st) {
  std::vector<Memory> out;
  while (st.step()) out.push_back(row_memory(st));
  if (!st.error().empty()) return fw::fail(st.error());
  return out;
}

// How many records hold a phrase, counted up to kMaxCountedMatches: enough to tell a rare word
// from a common one without reading every match.
Result<int64_t> bounded_matches(Db& db, const std::string& phrase) {
  auto st = db.prepare(
      "SELECT count(*) FROM (SELECT 1 FROM memories_fts WHERE memories_fts MATCH ?1 LIMIT ?2)");
  if (!st) return fw::fail(st.error());
  st->bind(1, phrase).bind(2, kMaxCountedMatches);
  int64_t n = st->step() ? st->integer(0) : 0;
  if (!st->error().empty()) return fw::fail(st->error());
  return n;
}

// The newest kSearchCandidates matches of the stage, ranked by vorlo_rank.
Result<Stmt> stage_statement(Db& db, const SearchStage& stage, bool in_project) {
  std::string idfs;
  for (size_t i = 0; i < stage.phrases.size(); ++i) idfs += ", ?" + std::to_string(5 + i);
  // The best ones are chosen on their seq and score alone; only they are read in full.
  std::string sql = std::string("SELECT ") + memories::kRecordColumns +
                    " FROM (SELECT f.r, f.score FROM (SELECT rowid AS r, " + kSearchRankFunction +
                    "(memories_fts" + idfs +
                    ") AS score FROM memories_fts"
                    " WHERE memories_fts MATCH ?1 ORDER BY rowid DESC LIMIT ?4) f"
                    " JOIN memories k ON k.seq = f.r WHERE k.archived = 0" +
                    (in_project ? " AND k.project = ?3" : "") +
                    " ORDER BY f.score, f.r DESC LIMIT ?2) best"
                    " JOIN memories m ON m.seq = best.r ORDER BY best.score, m.seq DESC";
  auto st = db.prepare(sql);
  if (st) return st;
  // First search on this connection: the ranking function is not there yet.
  if (auto r = register_search_rank(db); !r) return fw::fail(r.error());
  return db.prepare(sql);
}

}  // namespace

Result<std::vector<Memory>> search(Db& db, const SearchQuery& q) {
  auto terms = search_terms(q.text);
  if (terms.words.empty() || q.limit <= 0) return std::vector<Memory>{};
  auto totals = memories::counts(db);
  if (!totals) return fw::fail(totals.error());
  int64_t rows = totals->total + totals->archived;

  // Each word's frequency ranks it. The last word (the text being typed) may be a prefix; so
  // may a word of four characters or more found less than kMaxCountedMatches times, which is
  // cheap to expand (a shorter one begins too many others: "use", "user").
  std::map<std::string, double> idf;
  std::vector<bool> prefixable;
  for (const auto& w : terms.words) {
    auto n = bounded_matches(db, fts_phrase(w));
    if (!n) return fw::fail(n.error());
    idf[fts_phrase(w)] = inverse_document_frequency(rows, *n);
    prefixable.push_back(w.size() >= 4 && *n < kMaxCountedMatches);
  }
  prefixable.back() = true;

  std::vector<Memory> out;
  std::set<std::string> seen;
  for (const auto& stage : search_stages(terms, prefixable, q.project)) {
    if (static_cast<int>(out.size()) >= q.limit) break;
    auto st = stage_statement(db, stage, !q.project.empty());
    if (!st) return fw::fail(st.error());
    st->bind(1, stage.match).bind(2, q.limit).bind(4, kSearchCandidates);
    if (!q.project.empty()) st->bind(3, q.project);
    for (size_t i = 0; i < stage.phrases.size(); ++i)
      st->bind(static_cast<int>(5 + i), idf[stage.phrases[i]]);
    auto found = collect(*st);
    if (!found) return fw::fail(found.error());
    for (auto& m : *found) {
      if (static_cast<int>(out.size()) >= q.limit) break;
      if (seen.insert(m.id).second) out.push_back(std::move(m));
    }
  }
  return out;
}

}  // namespace vorlo::store::memories
