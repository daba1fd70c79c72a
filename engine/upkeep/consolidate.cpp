/*
 * Plans and writes consolidations, one project at a time. plan_consolidations reads the live
 * memories dated and used before a cutoff and turns each text into a sorted set of sentence
 * hashes. Within a project, each cover candidate gathers the untaken memories whose hash set is a
 * subset of its own. merge_group re-reads a planned group and checks it again against the current
 * texts before building the merged memory. consolidate runs that check and the writes in one write
 * transaction, so a plan made earlier can be applied later without acting on stale texts.
 */
#include "upkeep/consolidate.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "upkeep/text_forms.h"

namespace vorlo::upkeep {
namespace {

using SentenceKeys = std::vector<size_t>;  // sorted, distinct hashes of near forms

// One memory as the planner sees it: its seq, its date for tie-breaking, and its sentence keys.
struct Candidate {
  int64_t seq;
  std::string created_at;
  SentenceKeys keys;
};

// Sentences with an empty near form add no key. Sorting and removing repeats makes the result a
// set, which std::includes needs for its subset test. For example, "A. B. A." gives two keys, and
// a text with no usable sentence gives none.
SentenceKeys keys_of(std::string_view content) {
  SentenceKeys out;
  for (auto s : sentences(content)) {
    auto form = near_form(s);
    if (!form.empty()) out.push_back(std::hash<std::string>{}(form));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The sort puts larger key sets first, so a cover is met before the memories it contains. An
// identical key set held by a younger memory therefore joins the older one rather than leading its
// own group.
void plan_project(std::vector<Candidate>& items, const std::string& project,
                  std::vector<Consolidation>& out) {
  // Covers first: the most sentences, then the oldest.
  std::sort(items.begin(), items.end(), [](const Candidate& a, const Candidate& b) {
    if (a.keys.size() != b.keys.size()) return a.keys.size() > b.keys.size();
    if (a.created_at != b.created_at) return a.created_at < b.created_at;
    return a.seq < b.seq;
  });
  // Maps each key to the indices of the items that hold it, in sorted order, so a cover only looks
  // at memories that share at least one sentence with it.
  std::unordered_map<size_t, std::vector<uint32_t>> holders;
  for (uint32_t i = 0; i < items.size(); ++i)
    for (size_t k : items[i].keys) holders[k].push_back(i);
  // A memory enters at most one group, either as its cover or as a member.
  std::vector<bool> taken(items.size(), false);
  for (uint32_t i = 0; i < items.size(); ++i) {
    // A memory with no keys can neither cover others nor, holding no key, be found as a member.
    if (taken[i] || items[i].keys.empty()) continue;
    // A set stores a member reached through several shared keys only once, and keeps members in
    // sort order.
    std::set<uint32_t> members;
    for (size_t k : items[i].keys) {
      const auto& h = holders[k];
      // Skipping a very common sentence limits the work per key. A memory reachable only through
      // such sentences is not grouped with this cover.
      if (h.size() > kMaxSentenceHolders) continue;
      for (uint32_t j : h)
        if (j != i && !taken[j] &&
            std::includes(items[i].keys.begin(), items[i].keys.end(), items[j].keys.begin(),
                          items[j].keys.end()))
          members.insert(j);
    }
    if (members.empty()) continue;
    // The cover's seq goes first; merge_group treats originals[0] as the text that says
    // everything.
    Consolidation c{{items[i].seq}, project};
    taken[i] = true;
    for (uint32_t j : members) {
      c.originals.push_back(items[j].seq);
      taken[j] = true;
    }
    out.push_back(std::move(c));
  }
}

}  // namespace

// The query requires both the memory's date and its use arrival to be before the cutoff. Ordering
// by project keeps each project's rows together, so plan_project runs once per project.
Result<std::vector<Consolidation>> plan_consolidations(store::Db& db, const std::string& before) {
  auto st = TRY(
      db.prepare("SELECT m.seq, m.project, m.content, m.created_at FROM memories m"
                 " JOIN memory_use u ON u.seq = m.seq WHERE m.archived = 0 AND m.created_at < ?1"
                 " AND u.arrived_at < ?1 ORDER BY m.project, m.seq"));
  st.bind(1, before);
  std::vector<Consolidation> out;
  std::vector<Candidate> items;
  std::string project;
  bool any = false;
  while (TRY(st.next())) {
    std::string p = st.text(1);
    // A change of project flushes the previous project's candidates; `any` keeps this from
    // happening before the first row.
    if (any && p != project) {
      plan_project(items, project, out);
      items.clear();
    }
    project = std::move(p);
    any = true;
    // The content is hashed at once, so only the keys are kept, not the text.
    items.push_back({st.integer(0), st.text(3), keys_of(st.text_view(2))});
  }
  if (any) plan_project(items, project, out);
  return out;
}

// Returns none when any original is missing, archived or now in another project, when fewer than
// two remain, or when the cover no longer includes every other text's keys.
Result<std::optional<Consolidated>> merge_group(store::Db& db, const Consolidation& c) {
  auto st = TRY(db.cached(std::string("SELECT ") + store::memories::kRecordColumns +
                          " FROM memories m WHERE m.seq = ?1"));
  std::vector<store::Memory> group;
  for (int64_t seq : c.originals) {
    st->reset();
    if (!TRY(st->bind(1, seq).next())) return std::nullopt;
    auto m = store::memories::row_memory(*st);
    if (m.archived || m.project != c.project) return std::nullopt;
    group.push_back(std::move(m));
  }
  if (group.size() < 2) return std::nullopt;
  // The first says every sentence of the others.
  const auto cover = keys_of(group[0].content);
  for (size_t i = 1; i < group.size(); ++i) {
    const auto keys = keys_of(group[i].content);
    if (keys.empty() || !std::includes(cover.begin(), cover.end(), keys.begin(), keys.end()))
      return std::nullopt;
  }

  Consolidated out;
  store::Memory& m = out.merged;
  m.project = c.project;
  m.type = group[0].type;
  // Importance starts at 0 and date at the cover's, then both are folded over the whole group
  // below.
  m.importance = 0;
  m.created_at = group[0].created_at;
  // Later repeats of a sentence within the cover's own text are dropped; sentences with an empty
  // near form are always kept.
  std::set<size_t> said;
  std::string content;
  bool repeated = false;
  for (auto s : sentences(group[0].content)) {
    auto form = near_form(s);
    if (!form.empty() && !said.insert(std::hash<std::string>{}(form)).second) {
      repeated = true;
      continue;
    }
    content += (content.empty() ? "" : " ") + std::string(s);
  }
  // When nothing was dropped, the cover text is kept as it was instead of the re-joined sentences.
  // For example, "A. B. A." becomes its first two sentences joined by one space, while "A. B."
  // stays as written.
  m.content = repeated ? content : group[0].content;
  // Ids are pushed in the order of c.originals, which consolidate relies on to pair each seq with
  // its id. Tags keep their first-seen order, cover first, without repeats.
  for (const auto& g : group) {
    out.originals.push_back(g.id);
    m.importance = std::max(m.importance, g.importance);
    m.created_at = std::min(m.created_at, g.created_at);
    for (const auto& t : g.tags)
      if (std::ranges::find(m.tags, t) == m.tags.end()) m.tags.push_back(t);
  }
  return out;
}

// When merge_group finds that the group no longer holds, the transaction makes no write and the
// result is none.
Result<std::optional<Consolidated>> consolidate(store::Db& db, const Consolidation& c) {
  std::optional<Consolidated> done;
  TRY(db.write([&]() -> Result<void> {
    done = TRY(merge_group(db, c));
    if (!done) return {};
    // The stored memory, with its new id, replaces the planned one, so the replacement rows point
    // at it.
    done->merged = TRY(store::memories::insert(db, done->merged));
    auto archive = TRY(db.cached("UPDATE memories SET archived = 1 WHERE seq = ?1"));
    auto replaced = TRY(
        db.cached("INSERT OR REPLACE INTO memory_replaced(original, replacement) VALUES (?1, ?2)"));
    for (size_t i = 0; i < c.originals.size(); ++i) {
      archive->reset();
      TRY(archive->bind(1, c.originals[i]).run());
      replaced->reset();
      // Each archived original is mapped, by id, to the new memory. OR REPLACE overwrites any
      // conflicting row.
      TRY(replaced->bind(1, done->originals[i]).bind(2, done->merged.id).run());
    }
    return {};
  }));
  return done;
}

}  // namespace vorlo::upkeep
