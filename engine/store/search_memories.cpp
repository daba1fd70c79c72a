#include "store/search_memories.h"

#include <algorithm>
#include <limits>

#include "store/search_index.h"
#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_records.h"
#include "store/search_terms.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store::memories {
namespace {

// A word's frequency is counted over its newest kSampledMatches matches and, past them,
// estimated from the span of records they cover: exact for rare words, close for common ones
// (whose weights are small), and never a walk through every match.
constexpr int kSampledMatches = 300;
// Words of the vocabulary one edit from a word found nowhere that stand for it.
constexpr size_t kTypoNeighbours = 3;
// Past this many longer words, a prefix is left to the index to expand.
constexpr size_t kMaxForms = 16;

struct Index {
  int64_t rows = 0;    // records, archived ones included: all are in the index
  int64_t newest = 0;  // the highest seq
};

// `sample` 1 only tells whether the word is found: the weight of a query's only word ranks
// nothing (every record holding it scores the same).
Result<int64_t> matches(Db& db, const Index& index, const std::string& match,
                        int64_t sample = kSampledMatches) {
  auto st =
      TRY(db.cached("SELECT count(*), min(r) FROM (SELECT rowid AS r FROM memories_fts"
                    " WHERE memories_fts MATCH ?1 ORDER BY rowid DESC LIMIT ?2)"));
  // An aggregate always gives one row.
  TRY(st->bind(1, match).bind(2, sample).next());
  int64_t n = st->integer(0);
  if (n < sample || sample < kSampledMatches) return n;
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

// The phrases that stand for a word found nowhere: the longer words it begins (listed from the
// vocabulary, or past kMaxForms of them as a prefix for the index to expand) and the words one
// edit from it.
Result<std::vector<std::string>> loose_phrases(Db& db, const std::string& text) {
  std::vector<std::string> out;
  auto folded = TRY(folded_words(db.handle(), text));
  if (folded.size() != 1) return std::vector<std::string>{fts_phrase(text) + "*"};
  const std::string& word = folded[0];
  if (auto longer = TRY(words_beginning(db, word, kMaxForms)))
    for (const auto& w : *longer) out.push_back(fts_phrase(w));
  else
    out.push_back(fts_phrase(word) + "*");
  for (const auto& near : TRY(typo_neighbours(db, word, kTypoNeighbours)))
    out.push_back(fts_phrase(near));
  return out;
}

// The query's words with their phrases and weights, lightest first; words found nowhere are
// left out. A word found nowhere as written stands for loose_phrases() when it is the last
// (the word being typed: three characters or more) or has four characters or more (a typo);
// function words never do.
Result<std::vector<SearchWord>> weighed_words(Db& db, const Index& index,
                                              const SearchTerms& terms) {
  std::vector<SearchWord> words;
  const int64_t sample = terms.words.size() == 1 ? 1 : kSampledMatches;
  for (size_t i = 0; i < terms.words.size(); ++i) {
    const auto& text = terms.words[i];
    SearchWord w{{fts_phrase(text)}, 0};
    int64_t n = TRY(matches(db, index, w.phrases[0], sample));
    const bool last = i + 1 == terms.words.size();
    if (n == 0 && !terms.function_words_only && text.size() >= (last ? 3u : 4u)) {
      w.phrases = TRY(loose_phrases(db, text));
      std::string any;
      for (const auto& p : w.phrases) any += (any.empty() ? "" : " OR ") + p;
      n = any.empty() ? 0 : TRY(matches(db, index, any, sample));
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

// The newest `limit` records holding every word, when there are that many; else none.
Result<std::vector<Hit>> holding_every_word(Db& db, const std::vector<SearchWord>& words,
                                            const SearchQuery& q) {
  std::vector<Hit> out;
  if (words.size() < 2) return out;
  auto st =
      TRY(db.cached("SELECT rowid FROM memories_fts WHERE memories_fts MATCH ?1"
                    " ORDER BY rowid DESC"));
  st->bind(1, every_word_match(words, q.project));
  const double all = score(words, ~uint64_t{0});
  while (out.size() < static_cast<size_t>(q.limit) && TRY(st->next()))
    if (TRY(eligible(db, st->integer(0), q.project))) out.push_back({all, st->integer(0)});
  if (out.size() < static_cast<size_t>(q.limit)) out.clear();
  return out;
}

// The best `limit` records by score, then newest (store/search_plan.h), best first.
Result<std::vector<Hit>> best(Db& db, const std::vector<SearchWord>& words, const SearchQuery& q) {
  const auto k = static_cast<size_t>(q.limit);
  if (auto every = TRY(holding_every_word(db, words, q)); !every.empty()) return every;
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
  Index index;
  {
    auto st =
        TRY(db.cached("SELECT (SELECT coalesce(sum(n), 0) FROM memory_totals),"
                      " (SELECT coalesce(max(seq), 0) FROM memories)"));
    TRY(st->next());
    index = {st->integer(0), st->integer(1)};
  }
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
  if (!TRY(search_index_serving(db))) return search_records(db, q);
  auto found = run_search(db, q);
  if (found || (db.last_error_code() & 0xFF) != SQLITE_CORRUPT) return found;
  // A damaged index is rebuilt from the records while they answer for it.
  TRY(rebuild_damaged_search_index(db));
  return search_records(db, q);
}

}  // namespace vorlo::store::memories
