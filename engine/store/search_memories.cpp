#include "store/search_memories.h"

#include <algorithm>
#include <limits>

#include "store/search_index.h"
#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_terms.h"
#include "store/search_tokenizer.h"
#include "store/search_typos.h"

namespace vorlo::store::memories {
namespace {

// A word's frequency is counted over its newest kSampledMatches matches and, past them,
// estimated from the span of records they cover: exact for rare words, close for common ones
// (whose weights are small), and never a walk through every match.
constexpr int kSampledMatches = 300;
// Words of the vocabulary that stand for a word found nowhere.
constexpr size_t kTypoNeighbours = 3;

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

Result<void> prepare_search(Db& db) {
  static const std::string kProbe =
      std::string("SELECT ") + kMatchedFunction + "(memories_fts) FROM memories_fts LIMIT 0";
  if (db.cached(kProbe)) return {};
  // The first search on this connection.
  TRY(register_search_rank(db));
  TRY(db.cached(kProbe));
  return {};
}

// The query's words with their phrases and weights, lightest first; words found nowhere are
// left out. A word found nowhere as written (one being typed, or a typo) stands for the longer
// words it begins, when three characters or more, and for the vocabulary's words one edit
// from it; function words never do.
Result<std::vector<SearchWord>> weighed_words(Db& db, const Index& index,
                                              const SearchTerms& terms) {
  std::vector<SearchWord> words;
  for (const auto& text : terms.words) {
    SearchWord w{{fts_phrase(text)}, 0};
    int64_t n = TRY(matches(db, index, w.phrases[0]));
    if (n == 0 && !terms.function_words_only && text.size() >= 3) {
      w.phrases = {fts_phrase(text) + "*"};
      auto folded = TRY(folded_words(db.handle(), text));
      if (folded.size() == 1)
        for (const auto& near : TRY(typo_neighbours(db, folded[0], kTypoNeighbours)))
          w.phrases.push_back(fts_phrase(near));
      std::string any;
      for (const auto& p : w.phrases) any += (any.empty() ? "" : " OR ") + p;
      n = TRY(matches(db, index, any));
    }
    if (n == 0) continue;
    w.weight = inverse_document_frequency(index.rows, n);
    words.push_back(std::move(w));
  }
  std::stable_sort(words.begin(), words.end(),
                   [](const SearchWord& a, const SearchWord& b) { return a.weight < b.weight; });
  return words;
}

struct Hit {
  double score;
  int64_t seq;
};
// Heap order: the worst kept hit on top.
bool better(const Hit& a, const Hit& b) {
  return a.score > b.score || (a.score == b.score && a.seq > b.seq);
}

Result<bool> eligible(Db& db, int64_t seq, const std::string& project) {
  auto st = TRY(db.cached("SELECT archived, project FROM memories WHERE seq = ?1"));
  if (!TRY(st->bind(1, seq).next())) return false;
  return st->integer(0) == 0 && (project.empty() || st->text(1) == project);
}

// The best `limit` records by score, then newest (store/search_plan.h), best first.
Result<std::vector<Hit>> best(Db& db, const std::vector<SearchWord>& words, const SearchQuery& q) {
  const auto k = static_cast<size_t>(q.limit);
  std::vector<Hit> kept;  // a heap, the worst on top
  int64_t below = std::numeric_limits<int64_t>::max();
  auto light = [&] { return kept.size() < k ? 0 : light_words(words, kept.front().score); };
  for (size_t from = 0; from < words.size(); from = light()) {
    const auto m = words_match(words, from, q.project);
    auto st = TRY(db.cached(std::string("SELECT rowid, ") + kMatchedFunction +
                            "(memories_fts) FROM memories_fts WHERE memories_fts MATCH ?1"
                            " AND rowid < ?2 ORDER BY rowid DESC"));
    st->bind(1, m.match).bind(2, below);
    bool narrowed = false;
    while (!narrowed && TRY(st->next())) {
      below = st->integer(0);
      const Hit hit{score(words, held_words(m, static_cast<uint64_t>(st->integer(1)))), below};
      if (kept.size() == k && !better(hit, kept.front())) continue;
      if (!TRY(eligible(db, hit.seq, q.project))) continue;
      kept.push_back(hit);
      std::push_heap(kept.begin(), kept.end(), better);
      if (kept.size() > k) {
        std::pop_heap(kept.begin(), kept.end(), better);
        kept.pop_back();
      }
      narrowed = light() > from;
    }
    if (!narrowed) break;  // every record that holds one of words[from...] was read
  }
  std::sort(kept.begin(), kept.end(), better);
  return kept;
}

Result<std::vector<Memory>> run_search(Db& db, const SearchQuery& q) {
  auto terms = search_terms(q.text);
  if (terms.words.empty() || q.limit <= 0) return std::vector<Memory>{};
  TRY(prepare_search(db));
  const auto totals = TRY(counts(db));
  const Index index{totals.total + totals.archived,
                    TRY(query_int(db, "SELECT max(seq) FROM memories"))};
  const auto words = TRY(weighed_words(db, index, terms));
  std::vector<Memory> out;
  if (words.empty()) return out;
  auto read =
      TRY(db.cached(std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE m.seq = ?1"));
  for (const auto& hit : TRY(best(db, words, q))) {
    read->reset();
    if (TRY(read->bind(1, hit.seq).next())) out.push_back(row_memory(*read));
  }
  return out;
}

}  // namespace

Result<std::vector<Memory>> search(Db& db, const SearchQuery& q) {
  auto found = run_search(db, q);
  if (found || (db.last_error_code() & 0xFF) != SQLITE_CORRUPT) return found;
  // A damaged index is rebuilt from the records, and the search asked again.
  TRY(rebuild_search_index(db));
  return run_search(db, q);
}

}  // namespace vorlo::store::memories
