#include "memory/graph_links.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>

#include "core/json_read.h"
#include "memory/text.h"
#include "store/search_index.h"
#include "store/search_memories.h"
#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_terms.h"

namespace vorlo::memory {
namespace {

using store::links::Link;

constexpr size_t kMinWordLength = 4;
constexpr size_t kCandidates = 12;  // found memories weighed per memory
constexpr double kTagLinkWeight = 0.5;
// Of the records holding one of the words, the newest this many are read (their project is
// checked on the record: narrowing the index to a project's tokens reads every record that holds
// them); a word held by more weighs little, and the holders of the heavy words are read whole.
constexpr int kPostingsPerWord = 128;

struct Subject {
  std::string content, project;
  std::vector<std::string> tags;
  bool archived = false;
};

Result<std::optional<Subject>> subject(store::Db& db, int64_t seq) {
  auto st = TRY(db.cached("SELECT content, project, tags, archived FROM memories WHERE seq = ?1"));
  if (!TRY(st->bind(1, seq).next())) return std::nullopt;
  Subject s{st->text(0), st->text(1), {}, st->integer(3) != 0};
  auto tags = core::read_json_or_discarded(st->text(2));
  if (tags.is_array())
    for (const auto& t : tags)
      if (t.is_string()) s.tags.push_back(t.get<std::string>());
  return s;
}

// The distinct folded words of a text worth weighing.
std::set<std::string> distinct_words(std::string_view text) {
  std::set<std::string> out;
  for (auto& w : words(text))
    if (w.size() >= kMinWordLength && !store::is_function_word(w)) out.insert(std::move(w));
  return out;
}

struct Weighed {
  std::string word;
  double weight;
};

// The memory's heaviest words that another record holds, heaviest first: weighed as a search
// weighs a word (store/search_rank.h), by the number of records the index's vocabulary says hold
// it, so that no word is counted in the index.
Result<std::vector<Weighed>> distinctive_words(store::Db& db, const std::set<std::string>& words) {
  const int64_t rows = TRY(store::query_int(db, "SELECT coalesce(sum(n), 0) FROM memory_totals"));
  auto held = TRY(db.cached("SELECT records FROM search_words WHERE word = ?1"));
  std::vector<Weighed> out;
  for (const auto& w : words) {
    held->reset();
    const int64_t n = TRY(held->bind(1, w).next()) ? held->integer(0) : 0;
    if (n < 2) continue;
    out.push_back({w, store::inverse_document_frequency(rows, n)});
  }
  std::sort(out.begin(), out.end(), [](const Weighed& a, const Weighed& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.word < b.word;
  });
  if (out.size() > kQueryWords) out.resize(kQueryWords);
  return out;
}

Result<std::optional<int64_t>> seq_of(store::Db& db, const std::string& id) {
  auto st = TRY(db.cached("SELECT seq FROM memories WHERE id = ?1"));
  if (!TRY(st->bind(1, id).next())) return std::nullopt;
  return st->integer(0);
}

// The live memories of the project, other than `seq`, that hold the most weight of `weighed`
// among the newest kPostingsPerWord holders of each word, the heaviest first, at most
// kCandidates: the records read are those of the words, never the whole store, and a record's
// text is read only once it is in the project.
Result<std::vector<std::pair<int64_t, std::string>>> candidates(store::Db& db, int64_t seq,
                                                                const Subject& s,
                                                                const std::vector<Weighed>& weighed,
                                                                double total) {
  std::unordered_map<int64_t, std::pair<double, size_t>> found;  // weight, words held
  double left = 0;    // the weight of the words not looked up
  size_t unread = 0;  // and their number
  if (TRY(store::search_index_serving(db))) {
    auto st = TRY(db.cached(
        "SELECT rowid FROM memories_fts WHERE memories_fts MATCH ?1 ORDER BY rowid DESC LIMIT ?2"));
    // Heaviest first: once the words left weigh less than a close memory must hold, no memory
    // not yet found can be close, and those found are weighed exactly on their text below.
    left = total;
    unread = weighed.size();
    for (const auto& w : weighed) {
      if (left < kMinCloseness * total) break;
      left -= w.weight;
      --unread;
      st->reset();
      st->bind(1, store::fts_phrase(w.word)).bind(2, kPostingsPerWord);
      while (TRY(st->next())) {
        auto& f = found[st->integer(0)];
        f.first += w.weight;
        ++f.second;
      }
    }
  } else {  // the index is being rebuilt: the search reads the records meanwhile
    std::string query;
    for (const auto& w : weighed) query += (query.empty() ? "" : " ") + w.word;
    for (const auto& m : TRY(store::memories::search(
             db, {.text = query, .project = s.project, .limit = static_cast<int>(kCandidates)})))
      if (auto other = TRY(seq_of(db, m.id))) found[*other] = {total, weighed.size()};
  }
  // The words not looked up may still be held: a memory is a candidate when they could make it
  // close.
  std::vector<std::pair<double, int64_t>> ranked;
  for (const auto& [other, f] : found)
    if (other != seq && f.second + unread >= kMinSharedWords &&
        f.first + left >= kMinCloseness * total)
      ranked.emplace_back(f.first, other);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<std::pair<int64_t, std::string>> out;
  auto read = TRY(
      db.cached("SELECT content FROM memories WHERE seq = ?1 AND project = ?2 AND archived = 0"));
  for (const auto& [weight, other] : ranked) {
    if (out.size() >= kCandidates) break;
    read->reset();
    if (TRY(read->bind(1, other).bind(2, s.project).next())) out.emplace_back(other, read->text(0));
  }
  return out;
}

Result<void> word_links(store::Db& db, int64_t seq, const Subject& s, std::vector<Link>& out) {
  const auto weighed = TRY(distinctive_words(db, distinct_words(s.content)));
  if (weighed.size() < kMinSharedWords) return {};
  double total = 0;
  for (const auto& w : weighed) total += w.weight;
  std::vector<Link> close;
  for (const auto& [other, content] : TRY(candidates(db, seq, s, weighed, total))) {
    const auto held = distinct_words(content);
    size_t shared = 0;
    double weight = 0;
    for (const auto& w : weighed)
      if (held.contains(w.word)) {
        ++shared;
        weight += w.weight;
      }
    if (shared >= kMinSharedWords && weight >= kMinCloseness * total)
      close.push_back({other, weight / total});
  }
  std::sort(close.begin(), close.end(), [](const Link& a, const Link& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.target > b.target;
  });
  if (close.size() > kLinksPerNode) close.resize(kLinksPerNode);
  out.insert(out.end(), close.begin(), close.end());
  return {};
}

// A tag as written, in lower case, in capitals and capitalised (ASCII letters): the spellings
// that stand for one tag.
std::vector<std::string> spellings(const std::string& tag) {
  std::string lower = tag, upper = tag;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string capital = lower;
  if (!capital.empty()) capital[0] = upper[0];
  std::vector<std::string> out{tag};
  for (auto& v : {lower, upper, capital})
    if (std::ranges::find(out, v) == out.end()) out.push_back(v);
  return out;
}

// The newest live holders of each tag, read through the tag's index (newest first, so that a tag
// held by many memories reads no more of them than it links).
Result<void> tag_links(store::Db& db, int64_t seq, const Subject& s, std::vector<Link>& out) {
  auto st = TRY(db.cached(
      "SELECT t.seq FROM memory_tags t CROSS JOIN memories m ON m.seq = t.seq"
      " WHERE t.tag = ?1 AND t.seq <> ?2 AND m.archived = 0 ORDER BY t.seq DESC LIMIT ?3"));
  for (size_t i = 0; i < s.tags.size() && i < kLinkedTags; ++i) {
    std::vector<int64_t> newest;
    for (const auto& form : spellings(s.tags[i])) {
      st->reset();
      st->bind(1, form).bind(2, seq).bind(3, kLinksPerTag);
      while (TRY(st->next())) newest.push_back(st->integer(0));
    }
    std::sort(newest.begin(), newest.end(), std::greater<>());
    newest.erase(std::unique(newest.begin(), newest.end()), newest.end());
    if (newest.size() > static_cast<size_t>(kLinksPerTag)) newest.resize(kLinksPerTag);
    for (int64_t other : newest)
      if (std::ranges::find(out, other, &Link::target) == out.end())
        out.push_back({other, kTagLinkWeight});
  }
  return {};
}

bool same_targets(std::vector<Link> a, std::vector<Link> b) {
  auto by_target = [](const Link& x, const Link& y) { return x.target < y.target; };
  std::sort(a.begin(), a.end(), by_target);
  std::sort(b.begin(), b.end(), by_target);
  return std::ranges::equal(a, b, {}, &Link::target, &Link::target);
}

}  // namespace

Result<std::vector<Link>> links_for(store::Db& db, int64_t seq) {
  std::vector<Link> out;
  auto s = TRY(subject(db, seq));
  if (!s || s->archived) return out;
  TRY(word_links(db, seq, *s, out));
  TRY(tag_links(db, seq, *s, out));
  return out;
}

Result<bool> keep_links(store::Db& db, int64_t seq, const std::vector<Link>& links) {
  bool changed = false;
  TRY(db.write([&]() -> Result<void> {
    auto kept = TRY(store::links::chosen_by(db, seq));
    auto woven = TRY(db.cached("SELECT 1 FROM memory_woven WHERE seq = ?1"));
    const bool was_woven = TRY(woven->bind(1, seq).next());
    changed = !same_targets(links, kept);
    if (changed || !was_woven) TRY(store::links::replace(db, seq, links));
    return {};
  }));
  return changed;
}

Result<bool> links_differ(store::Db& db, int64_t seq, const std::vector<Link>& links) {
  return !same_targets(links, TRY(store::links::chosen_by(db, seq)));
}

Result<bool> weave(store::Db& db, int64_t seq) {
  bool changed = false;
  TRY(db.write([&]() -> Result<void> {
    changed = TRY(keep_links(db, seq, TRY(links_for(db, seq))));
    return {};
  }));
  return changed;
}

Result<bool> weave_id(store::Db& db, const std::string& id) {
  auto seq = TRY(seq_of(db, id));
  if (!seq) return false;
  return weave(db, *seq);
}

Result<std::vector<store::Memory>> related_memories(store::Db& db, const std::string& id,
                                                    int limit) {
  std::vector<store::Memory> out;
  auto seq = TRY(seq_of(db, id));
  if (!seq) return out;
  auto st = TRY(db.cached(std::string("SELECT ") + store::memories::kRecordColumns +
                          " FROM memories m WHERE m.seq = ?1"));
  for (int64_t other : TRY(store::links::linked(db, *seq, limit))) {
    st->reset();
    if (TRY(st->bind(1, other).next())) out.push_back(store::memories::row_memory(*st));
  }
  return out;
}

}  // namespace vorlo::memory
