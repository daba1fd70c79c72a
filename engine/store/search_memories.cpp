#include "store/search_memories.h"

#include <algorithm>
#include <limits>

#include "store/search_counts.h"
#include "store/search_index.h"
#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_records.h"
#include "store/search_terms.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store::memories {
namespace {

// Words of the vocabulary one edit from a word found nowhere that stand for it.
constexpr size_t kTypoNeighbours = 3;
// Past this many longer words, a prefix is left to the index to expand.
constexpr size_t kMaxForms = 16;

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

// A word found nowhere as written stands for loose_phrases() when it is the last of the query
// (the word being typed: three characters or more) or has four characters or more (a typo);
// function words never do.
bool may_stand_loose(const SearchTerms& terms, size_t i) {
  const bool last = i + 1 == terms.words.size();
  return !terms.function_words_only && terms.words[i].size() >= (last ? 3u : 4u);
}

// The query's words with their phrases and weights, lightest first; words found nowhere are
// left out. `as_written`: whether every word is there, as written.
Result<std::vector<SearchWord>> weighed_words(Db& db, MatchCounts& counts, const SearchTerms& terms,
                                              bool& as_written) {
  as_written = true;
  std::vector<SearchWord> words;
  const int64_t rows = TRY(counts.records());
  for (size_t i = 0; i < terms.words.size(); ++i) {
    SearchWord w{{fts_phrase(terms.words[i])}, 0};
    int64_t n = TRY(counts.matches(w.phrases[0]));
    as_written = as_written && n > 0;
    if (n == 0 && may_stand_loose(terms, i)) {
      w.phrases = TRY(loose_phrases(db, terms.words[i]));
      std::string any;
      for (const auto& p : w.phrases) any += (any.empty() ? "" : " OR ") + p;
      n = any.empty() ? 0 : TRY(counts.matches(any));
    }
    if (n == 0) continue;
    w.weight = inverse_document_frequency(rows, n);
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

// The best `limit` records by score, then newest (store/search_plan.h), best first. `matched`:
// whether a record, in the reply's scope or not, holds one of the words.
Result<std::vector<Hit>> best(Db& db, const std::vector<SearchWord>& words, const SearchQuery& q,
                              bool& matched) {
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
      matched = true;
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

// The hits of a query of one word, whose weight ranks nothing (every record holding it scores the
// same): read at once, and when no record holds it, read again for the words it may stand for.
Result<std::vector<Hit>> only_word_hits(Db& db, const SearchTerms& terms, const SearchQuery& q) {
  std::vector<SearchWord> words = {{{fts_phrase(terms.words[0])}, 1}};
  bool matched = false;
  auto hits = TRY(best(db, words, q, matched));
  if (matched || !may_stand_loose(terms, 0)) return hits;
  if (!q.project.empty()) {  // the word may be held outside the project
    auto st = TRY(db.cached("SELECT 1 FROM memories_fts WHERE memories_fts MATCH ?1 LIMIT 1"));
    if (TRY(st->bind(1, words[0].phrases[0]).next())) return hits;
  }
  words[0].phrases = TRY(loose_phrases(db, terms.words[0]));
  if (words[0].phrases.empty()) return hits;
  return best(db, words, q, matched);
}

// The hits of a query of several words. Enough records holding every word as written are the
// reply whatever the words weigh: then nothing is counted.
Result<std::vector<Hit>> several_words_hits(Db& db, const SearchTerms& terms, const SearchQuery& q,
                                            bool keep_counts) {
  std::vector<SearchWord> words;
  words.reserve(terms.words.size());
  for (const auto& w : terms.words) words.push_back({{fts_phrase(w)}, 1});
  if (auto every = TRY(holding_every_word(db, words, q)); !every.empty()) return every;
  auto counts = TRY(MatchCounts::of(db, keep_counts));
  bool as_written = true, matched = false;
  words = TRY(weighed_words(db, counts, terms, as_written));
  if (!as_written)
    if (auto every = TRY(holding_every_word(db, words, q)); !every.empty()) return every;
  return best(db, words, q, matched);
}

// keep_counts: the search reads in a transaction of its own (store/search_counts.h). The
// rebuild's state and the index it names are read in the same snapshot.
Result<std::vector<Memory>> run_search(Db& db, const SearchQuery& q, bool keep_counts) {
  if (!TRY(search_index_serving(db))) return search_records(db, q);
  auto terms = search_terms(q.text);
  std::vector<Memory> out;
  if (terms.words.empty() || q.limit <= 0) return out;
  TRY(prepare_search(db));
  const auto hits = TRY(terms.words.size() == 1 ? only_word_hits(db, terms, q)
                                                : several_words_hits(db, terms, q, keep_counts));
  auto read =
      TRY(db.cached(std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE m.seq = ?1"));
  for (const auto& hit : hits) {
    read->reset();
    if (TRY(read->bind(1, hit.seq).next())) out.push_back(row_memory(*read));
  }
  return out;
}

Result<void> step(Db& db, const char* sql) {
  auto st = TRY(db.cached(sql));
  return st->run();
}

// The search in one read transaction of its own, unless one is open: its statements see one
// state of the store, and the file's locks are taken once, not once per statement. `damaged`:
// the search failed on a damaged index.
Result<std::vector<Memory>> search_once(Db& db, const SearchQuery& q, bool& damaged) {
  if (!sqlite3_get_autocommit(db.handle())) {
    auto found = run_search(db, q, false);
    damaged = !found && (db.last_error_code() & 0xFF) == SQLITE_CORRUPT;
    return found;
  }
  TRY(step(db, "BEGIN"));
  auto found = run_search(db, q, true);
  damaged = !found && (db.last_error_code() & 0xFF) == SQLITE_CORRUPT;
  if (!found || !step(db, "COMMIT")) (void)step(db, "ROLLBACK");
  return found;
}

}  // namespace

Result<std::vector<Memory>> search(Db& db, const SearchQuery& q) {
  bool damaged = false;
  auto found = search_once(db, q, damaged);
  if (found || !damaged) return found;
  // A damaged index is rebuilt from the records while they answer for it.
  TRY(rebuild_damaged_search_index(db));
  MatchCounts::forget(db);
  return search_once(db, q, damaged);
}

}  // namespace vorlo::store::memories
