#include "store/search_memories.h"

#include <algorithm>
#include <unordered_set>

#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_terms.h"
#include "store/search_vocab.h"

namespace vorlo::store::memories {
namespace {

// A word's frequency is counted over its newest kSampledMatches matches and, past them,
// estimated from the span of records they cover: exact for rare words, close for common ones,
// and never a walk through every match.
constexpr int kSampledMatches = 300;
// Matches of a stage ranked: its newest ones.
constexpr int kRankedMatches = 300;
// Matches of its rarest word a stage that only adds to the others reads at most.
constexpr int64_t kWalkedMatches = 5000;
// A word found this often is common: it stands for longer words only as the last word.
constexpr int64_t kCommonMatches = 20000;
// Past this many longer words, a prefix is left to the index to expand.
constexpr size_t kMaxForms = 32;

struct Index {
  int64_t rows = 0;    // records, archived ones included: all are in the index
  int64_t newest = 0;  // the highest seq
};

Result<int64_t> matches(Db& db, const Index& index, const std::string& match) {
  auto st =
      TRY(db.cached("SELECT count(*), min(r) FROM (SELECT rowid AS r FROM memories_fts"
                    " WHERE memories_fts MATCH ?1 ORDER BY rowid DESC LIMIT ?2)"));
  // An aggregate always gives one row.
  TRY(st->bind(1, match).bind(2, kSampledMatches).next());
  int64_t n = st->integer(0);
  if (n < kSampledMatches) return n;
  int64_t span = std::max<int64_t>(1, index.newest - st->integer(1) + 1);
  return std::min(index.rows, n * index.rows / span);
}

struct Candidate {
  int64_t seq;
  double score;  // lower is better
};

// The newest kRankedMatches matches of the stage with their scores, best first.
Result<std::vector<Candidate>> ranked(Db& db, const SearchStage& stage) {
  auto st = TRY(db.cached(std::string("SELECT rowid, ") + kSearchRankFunction +
                          "(memories_fts, ?3) FROM memories_fts WHERE memories_fts MATCH ?1"
                          " AND rowid >= ?4 ORDER BY rowid DESC LIMIT ?2"));
  // The blob of frequencies is bound as bytes of text: vorlo_rank reads its bytes.
  st->bind(1, stage.match)
      .bind(2, kRankedMatches)
      .bind(3, idf_blob(stage.idfs))
      .bind(4, stage.floor);
  std::vector<Candidate> out;
  while (TRY(st->next())) out.push_back({st->integer(0), st->real(1)});
  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  return out;
}

Result<std::optional<Memory>> record(Db& db, int64_t seq) {
  auto st =
      TRY(db.cached(std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE m.seq = ?1"));
  if (!TRY(st->bind(1, seq).next())) return std::optional<Memory>{};
  return std::optional{row_memory(*st)};
}

// The phrases that find the index terms the word begins, and the frequency of any of them.
Result<void> add_forms(Db& db, const Index& index, const std::string& text, SearchWord& w) {
  auto forms = index_forms(db, text, kMaxForms);
  if (!forms) return fail(forms.error());
  if (!*forms) {
    w.forms = {w.exact + "*"};  // a phrase, or too many to list: the index expands the prefix
    w.forms_idf = w.idf;
    return {};
  }
  if ((*forms)->empty()) return {};
  if ((*forms)->size() == 1 && w.matches > 0) {
    // Found as written, it begins no other term: its forms are itself.
    w.forms = {w.exact};
    w.forms_matches = w.matches;
    w.forms_idf = w.idf;
    return {};
  }
  std::string any;
  for (const auto& f : **forms) {
    w.forms.push_back(fts_phrase(f));
    any += (any.empty() ? "" : " OR ") + w.forms.back();
  }
  auto found = matches(db, index, any);
  if (!found) return fail(found.error());
  w.forms_matches = *found;
  w.forms_idf = inverse_document_frequency(index.rows, *found);
  return {};
}

}  // namespace

Result<std::vector<Memory>> search(Db& db, const SearchQuery& q) {
  auto terms = search_terms(q.text);
  if (terms.words.empty() || q.limit <= 0) return std::vector<Memory>{};
  if (auto r = prepare_search(db); !r) return fail(r.error());
  auto totals = counts(db);
  if (!totals) return fail(totals.error());
  auto newest = query_int(db, "SELECT max(seq) FROM memories");
  if (!newest) return fail(newest.error());
  const Index index{totals->total + totals->archived, *newest};
  const SearchScope scope{kRankedMatches, index.rows, index.newest, kWalkedMatches};

  // Each word's frequency ranks it. The last word (the text being typed) also stands for the
  // longer words it begins; so does a word of four characters or more that is not common (a
  // shorter one begins too many others: "use", "user"). Function words never do.
  std::vector<SearchWord> words;
  for (size_t i = 0; i < terms.words.size(); ++i) {
    const auto& text = terms.words[i];
    SearchWord w;
    w.exact = fts_phrase(text);
    auto n = matches(db, index, w.exact);
    if (!n) return fail(n.error());
    w.idf = inverse_document_frequency(index.rows, *n);
    w.matches = *n;
    bool last = i + 1 == terms.words.size();
    w.prefix = !terms.function_words_only && text.size() >= 3 &&
               (last || (text.size() >= 4 && *n < kCommonMatches));
    words.push_back(std::move(w));
  }

  std::vector<Memory> out;
  std::unordered_set<int64_t> seen;
  std::unordered_set<std::string> ran;
  auto full = [&] { return static_cast<int>(out.size()) >= q.limit; };
  auto run = [&](const std::vector<SearchStage>& stages) -> Result<void> {
    for (const auto& stage : stages) {
      if (full()) break;
      if (!ran.insert(stage.match).second) continue;
      auto found = ranked(db, stage);
      if (!found) return fail(found.error());
      // Records are read in rank order until the reply is full.
      for (const auto& c : *found) {
        if (full()) break;
        if (!seen.insert(c.seq).second) continue;
        auto m = record(db, c.seq);
        if (!m) return fail(m.error());
        if (!*m || (*m)->archived || (!q.project.empty() && (*m)->project != q.project)) continue;
        out.push_back(std::move(**m));
      }
    }
    return {};
  };
  // The longer words are looked up only when every word as written does not fill the reply.
  auto as_written = words;
  for (auto& w : as_written) w.prefix = false;
  auto first = search_stages(as_written, scope, q.project);
  if (first.size() > 1) first.resize(1);
  if (auto r = run(first); !r) return fail(r.error());
  if (full()) return out;
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i].prefix)
      if (auto r = add_forms(db, index, terms.words[i], words[i]); !r) return fail(r.error());
  if (auto r = run(search_stages(words, scope, q.project)); !r) return fail(r.error());
  return out;
}

}  // namespace vorlo::store::memories
