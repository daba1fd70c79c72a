#include "memory/graph_links.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/json_read.h"
#include "memory/text.h"
#include "store/search_counts.h"
#include "store/search_memories.h"
#include "store/search_plan.h"
#include "store/search_rank.h"
#include "store/search_terms.h"

namespace vorlo::memory {
namespace {

using store::links::Link;

constexpr size_t kMinWordLength = 4;
constexpr int kCandidates = 12;  // found memories weighed per memory
constexpr double kTagLinkWeight = 0.5;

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

// The memory's heaviest words that another record holds, heaviest first.
Result<std::vector<Weighed>> distinctive_words(store::Db& db, const std::set<std::string>& words) {
  // Outside a transaction the counts are kept with the connection (and shared with its searches)
  // while the store stays as it is: a batch of memories counts each word once.
  auto counts = TRY(store::MatchCounts::of(db, sqlite3_get_autocommit(db.handle()) != 0));
  const int64_t rows = TRY(counts.records());
  std::vector<Weighed> out;
  for (const auto& w : words) {
    const int64_t n = TRY(counts.matches(store::fts_phrase(w)));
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

Result<void> word_links(store::Db& db, int64_t seq, const Subject& s, std::vector<Link>& out) {
  const auto weighed = TRY(distinctive_words(db, distinct_words(s.content)));
  if (weighed.size() < kMinSharedWords) return {};
  std::string query;
  double total = 0;
  for (const auto& w : weighed) {
    query += (query.empty() ? "" : " ") + w.word;
    total += w.weight;
  }
  auto found =
      TRY(store::memories::search(db, {.text = query, .project = s.project, .limit = kCandidates}));
  std::vector<Link> close;
  for (const auto& m : found) {
    if (m.project != s.project) continue;
    auto other = TRY(seq_of(db, m.id));
    if (!other || *other == seq) continue;
    const auto held = distinct_words(m.content);
    size_t shared = 0;
    double weight = 0;
    for (const auto& w : weighed)
      if (held.contains(w.word)) {
        ++shared;
        weight += w.weight;
      }
    if (shared >= kMinSharedWords && weight >= kMinCloseness * total)
      close.push_back({*other, weight / total});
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

Result<void> tag_links(store::Db& db, int64_t seq, const Subject& s, std::vector<Link>& out) {
  auto st =
      TRY(db.cached("SELECT t.seq FROM memory_tags t JOIN memories m ON m.seq = t.seq"
                    " WHERE t.tag IN (?1, ?2, ?3, ?4) AND t.seq <> ?5 AND m.archived = 0"
                    " ORDER BY t.seq DESC LIMIT ?6"));
  for (size_t i = 0; i < s.tags.size() && i < kLinkedTags; ++i) {
    st->reset();
    const auto forms = spellings(s.tags[i]);
    for (int k = 0; k < 4; ++k) st->bind(k + 1, forms[std::min<size_t>(k, forms.size() - 1)]);
    st->bind(5, seq).bind(6, kLinksPerTag);
    while (TRY(st->next())) {
      const int64_t other = st->integer(0);
      if (std::ranges::find(out, other, &Link::target) == out.end())
        out.push_back({other, kTagLinkWeight});
    }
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
