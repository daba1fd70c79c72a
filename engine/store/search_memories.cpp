#include "store/search_memories.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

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
      std::string("SELECT ") + kScoreFunction + "(memories_fts) FROM memories_fts LIMIT 0";
  if (db.cached(kProbe)) return {};
  // The first search on this connection.
  TRY(register_search_rank(db));
  TRY(db.cached(kProbe));
  return {};
}

// The phrases that stand for a word found nowhere: the longer words it begins (listed from the
// vocabulary, or past kMaxForms of them as a prefix for the index to expand) and the words one
// edit from it.
Result<SearchWord> loose_word(Db& db, const std::string& text) {
  SearchWord out{.form = Form::loose};
  auto add = [&out](std::string phrase) { out.phrases.push_back(std::move(phrase)); };
  auto folded = TRY(folded_words(db.handle(), text));
  if (folded.size() != 1) {
    add(fts_phrase(text) + "*");
    return out;
  }
  const std::string& word = folded[0];
  if (auto longer = TRY(words_beginning(db, word, kMaxForms)))
    for (const auto& w : *longer) add(fts_phrase(w));
  else
    add(fts_phrase(word) + "*");
  for (const auto& near : TRY(typo_neighbours(db, word, kTypoNeighbours))) add(fts_phrase(near));
  return out;
}

// A word found nowhere as written stands for loose_word() when it is the last of the query
// (the word being typed: three characters or more) or has four characters or more (a typo);
// function words never do.
bool may_stand_loose(const SearchTerms& terms, size_t i) {
  const bool last = i + 1 == terms.words.size();
  return !terms.function_words_only && terms.words[i].size() >= (last ? 3u : 4u);
}

// The query word as a word found in the store; what it is as typed is read as the index reads it.
Result<SearchWord> found_word(Db& db, const std::string& text, double weight) {
  auto folded = TRY(folded_words(db.handle(), text));
  return typed_word(text, folded.size() == 1 ? folded[0] : "", weight);
}

std::string any_phrase(const SearchWord& w) {
  std::string any;
  for (const auto& p : w.phrases) any += (any.empty() ? "" : " OR ") + p;
  return any;
}

// The query's words with their phrases and weights, sorted (store/search_plan.h); words found
// nowhere are left out. A word found nowhere weighs no more than the lightest word found.
Result<std::vector<SearchWord>> weighed_words(Db& db, MatchCounts& counts,
                                              const SearchTerms& terms) {
  std::vector<SearchWord> words, loose;
  std::vector<int64_t> loose_counts;
  const int64_t rows = TRY(counts.records());
  double lightest = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < terms.words.size(); ++i) {
    SearchWord w = TRY(found_word(db, terms.words[i], 0));
    if (const int64_t n = TRY(counts.matches(any_phrase(w))); n > 0) {
      w.weight = inverse_document_frequency(rows, n);
      w.records = n;
      lightest = std::min(lightest, w.weight);
      words.push_back(std::move(w));
    } else if (may_stand_loose(terms, i)) {
      w = TRY(loose_word(db, terms.words[i]));
      const int64_t m = w.phrases.empty() ? 0 : TRY(counts.matches(any_phrase(w)));
      if (m == 0) continue;
      loose.push_back(std::move(w));
      loose_counts.push_back(m);
    }
  }
  for (size_t i = 0; i < loose.size(); ++i) {
    loose[i].weight = std::min(inverse_document_frequency(rows, loose_counts[i]), lightest);
    loose[i].records = loose_counts[i];
    words.push_back(std::move(loose[i]));
  }
  sort_words(words);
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

// The connection's score plan for the life of one search.
class PlanLoan {
 public:
  explicit PlanLoan(Db& db) : plan_(score_plan(db)) {}
  ~PlanLoan() { plan_ = ScorePlan{}; }
  PlanLoan(const PlanLoan&) = delete;
  PlanLoan& operator=(const PlanLoan&) = delete;
  ScorePlan* operator->() const { return &plan_; }
  ScorePlan& operator*() const { return plan_; }

 private:
  ScorePlan& plan_;
};

// The best `limit` records by score, then newest, kept as a heap (the worst on top).
class Kept {
 public:
  explicit Kept(size_t k) : k_(k) {}
  bool full() const { return hits_.size() == k_; }
  const Hit& worst() const { return hits_.front(); }
  // Whether a hit would enter, leaving out records kept already.
  bool would_take(const Hit& h) const {
    return (!full() || better(h, worst())) && !seqs_.contains(h.seq);
  }
  // Whether records older than `seq` lose to the kept ones with an equal score: the worst kept
  // (the oldest of those with its score) is no older.
  bool ties_lose_below(int64_t seq) const { return full() && worst().seq >= seq; }
  void take(const Hit& h) {
    hits_.push_back(h);
    seqs_.insert(h.seq);
    std::push_heap(hits_.begin(), hits_.end(), better);
    if (hits_.size() > k_) {
      std::pop_heap(hits_.begin(), hits_.end(), better);
      seqs_.erase(hits_.back().seq);
      hits_.pop_back();
    }
  }
  std::vector<Hit> sorted() && {
    std::sort(hits_.begin(), hits_.end(), better);
    return std::move(hits_);
  }

 private:
  size_t k_;
  std::vector<Hit> hits_;
  std::set<int64_t> seqs_;
};

// Scores the records of m newest first, from below `below`, into `kept`, until `stop` says so.
// The last record read: `below`.
template <class Stop>
Result<bool> read_matches(Db& db, ScorePlan& plan, const WordsMatch& m, const SearchQuery& q,
                          Kept& kept, int64_t& below, Stop stop) {
  plan.match = &m;
  auto st = TRY(db.cached(std::string("SELECT rowid, ") + kScoreFunction +
                          "(memories_fts) FROM memories_fts WHERE memories_fts MATCH ?1"
                          " AND rowid < ?2 ORDER BY rowid DESC"));
  st->bind(1, m.match).bind(2, below);
  plan.ties_lose = !q.every_candidate && kept.ties_lose_below(below);
  bool matched = false;
  while (TRY(st->next())) {
    matched = true;
    below = st->integer(0);
    const Hit hit{st->real(1), below};
    if (hit.score >= 0 && kept.would_take(hit) && TRY(eligible(db, hit.seq, q.project))) {
      kept.take(hit);
      if (kept.full() && !q.every_candidate) plan.threshold = kept.worst().score;
    }
    plan.ties_lose = !q.every_candidate && kept.ties_lose_below(below);
    if (stop()) break;
  }
  return matched;
}

// Records holding the heaviest words together score high: read first, they let the search
// narrow at once (they are read again later, and kept once). Words that would be held together
// by fewer records than that, were they spread at random, are not looked for together.
constexpr size_t kSeedWords = 3;
constexpr int kSeedRecords = 256;
constexpr double kSeedTogether = 1;
// A narrower pass starts anew (its expression read again, its cursors placed): it is worth it
// when it spares about this many records of the wider one.
constexpr double kRestartRecords = 1000;

// How many records hold words[from...] together, were they spread at random among `rows`.
double together(const std::vector<SearchWord>& words, size_t from, int64_t rows) {
  double n = static_cast<double>(rows);
  for (size_t i = from; i < words.size(); ++i)
    n *= static_cast<double>(words[i].records) / static_cast<double>(std::max<int64_t>(1, rows));
  return n;
}

// The records a pass reads, at most, that needs one of words[from...] and each of
// words[required...].
double pass_records(const std::vector<SearchWord>& words, size_t from, size_t required) {
  double n = 0, least = std::numeric_limits<double>::infinity();
  for (size_t i = from; i < words.size(); ++i) n += static_cast<double>(words[i].records);
  for (size_t i = required; i < words.size(); ++i)
    least = std::min(least, static_cast<double>(words[i].records));
  return std::min(n, least);
}

// The best `limit` records by score, then newest (store/search_plan.h), best first. `matched`:
// whether a record, in the reply's scope or not, holds one of the words.
Result<std::vector<Hit>> best(Db& db, const std::vector<SearchWord>& words, const SearchQuery& q,
                              int64_t rows, bool& matched) {
  Kept kept(static_cast<size_t>(q.limit));
  int64_t below = std::numeric_limits<int64_t>::max();
  // The words a record must hold one of (from) and each of (required) to still enter the reply.
  auto narrowing = [&]() -> std::pair<size_t, size_t> {
    if (!kept.full() || q.every_candidate) return {0, words.size()};
    const double t = kept.worst().score;
    const bool ties_lose = kept.ties_lose_below(below);
    return {light_words(words, t, ties_lose), required_words(words, t, ties_lose)};
  };
  PlanLoan plan(db);
  plan->words = &words;
  plan->db = db.handle();
  if (!q.every_candidate)
    for (size_t take = std::min(kSeedWords, words.size()); take >= 2 && !kept.full(); --take) {
      if (rows > 0 && together(words, words.size() - take, rows) < kSeedTogether) continue;
      const auto m = every_word_match(words, words.size() - take, q.project);
      int64_t seed_below = std::numeric_limits<int64_t>::max();
      int read = 0;
      TRY(read_matches(db, *plan, m, q, kept, seed_below, [&] { return ++read >= kSeedRecords; }));
    }
  int64_t top = -1;  // the first record the passes read
  for (auto n = narrowing(); n.first < words.size(); n = narrowing()) {
    const auto m = words_match(words, n.first, q.project, n.second);
    bool narrowed = false;
    auto narrower = [&] {
      if (top < 0) top = below;
      const auto now = narrowing();
      if (now.first >= words.size()) return true;  // no record left can enter
      if (now == n) return false;
      const double left =
          static_cast<double>(below) / static_cast<double>(std::max<int64_t>(1, top));
      return (pass_records(words, n.first, n.second) - pass_records(words, now.first, now.second)) *
                 left >=
             kRestartRecords;
    };
    matched =
        TRY(read_matches(db, *plan, m, q, kept, below, [&] { return narrowed = narrower(); })) ||
        matched;
    if (!narrowed) break;  // every record that can still enter was read
  }
  return std::move(kept).sorted();
}

// The hits of a query of one word, whose weight ranks nothing: read at once, and when no record
// holds it, read again for the words it may stand for.
Result<std::vector<Hit>> only_word_hits(Db& db, const SearchTerms& terms, const SearchQuery& q) {
  std::vector<SearchWord> words = {TRY(found_word(db, terms.words[0], 1))};
  bool matched = false;
  auto hits = TRY(best(db, words, q, 0, matched));
  if (matched || !may_stand_loose(terms, 0)) return hits;
  if (!q.project.empty()) {  // the word may be held outside the project
    auto st = TRY(db.cached("SELECT 1 FROM memories_fts WHERE memories_fts MATCH ?1 LIMIT 1"));
    if (TRY(st->bind(1, any_phrase(words[0])).next())) return hits;
  }
  words[0] = TRY(loose_word(db, terms.words[0]));
  if (words[0].phrases.empty()) return hits;
  words[0].weight = 1;
  return best(db, words, q, 0, matched);
}

Result<std::vector<Hit>> several_words_hits(Db& db, const SearchTerms& terms, const SearchQuery& q,
                                            bool keep_counts) {
  auto counts = TRY(MatchCounts::of(db, keep_counts));
  const auto words = TRY(weighed_words(db, counts, terms));
  bool matched = false;
  return best(db, words, q, TRY(counts.records()), matched);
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
