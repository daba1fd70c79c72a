/*
 * Finds groups of duplicate memories among all stored ones, archived ones included. Every text's
 * near form is hashed, and the hashes are sorted. Only runs of equal hashes are re-read, and they
 * are split by the near form itself, so a hash collision never joins two different texts. Each
 * group is ordered by keeps_before; the first becomes the keeper and the rest become copies. A
 * copy is flagged exact when its exact form matches the keeper's. Groups come out ordered by
 * keeper seq.
 */
#include "upkeep/duplicates.h"

#include <algorithm>
#include <functional>
#include <map>

#include "upkeep/text_forms.h"

namespace vorlo::upkeep {
namespace {

// Sorting by hash, then seq, makes equal hashes adjacent and their order stable.
struct Keyed {
  size_t hash;
  int64_t seq;
};

// The exact form is kept only to compare each copy with the keeper.
struct Member {
  int64_t seq;
  std::string created_at;
  bool archived;
  std::string exact;
};

// The keeper first: live before archived, then the oldest, then the first stored.
bool keeps_before(const Member& a, const Member& b) {
  // A live memory always ranks ahead of an archived one, whatever the dates.
  if (a.archived != b.archived) return !a.archived;
  if (a.created_at != b.created_at) return a.created_at < b.created_at;
  return a.seq < b.seq;
}

}  // namespace

Result<std::vector<DuplicateGroup>> find_duplicates(store::Db& db) {
  std::vector<Keyed> keyed;
  {
    auto st = TRY(db.prepare("SELECT seq, content FROM memories ORDER BY seq"));
    while (TRY(st.next()))
      keyed.push_back({std::hash<std::string>{}(near_form(st.text_view(1))), st.integer(0)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.seq < b.seq;
  });

  auto one = TRY(db.cached("SELECT content, created_at, archived FROM memories WHERE seq = ?1"));
  std::vector<DuplicateGroup> out;
  // Each pass handles one run [i, end) of equal hashes; a run of length 1 cannot be a duplicate.
  for (size_t i = 0; i < keyed.size();) {
    size_t end = i + 1;
    while (end < keyed.size() && keyed[end].hash == keyed[i].hash) ++end;
    if (end - i > 1) {
      // Equal hashes: grouped by the forms themselves.
      std::map<std::string, std::vector<Member>> by_form;
      for (size_t k = i; k < end; ++k) {
        one->reset();
        // A row deleted since the first read is skipped.
        if (!TRY(one->bind(1, keyed[k].seq).next())) continue;
        const auto content = one->text_view(0);
        by_form[near_form(content)].push_back(
            {keyed[k].seq, one->text(1), one->integer(2) != 0, exact_form(content)});
      }
      for (auto& [form, members] : by_form) {
        // Texts with an empty near form never count as duplicates of each other.
        if (members.size() < 2 || form.empty()) continue;
        std::sort(members.begin(), members.end(), keeps_before);
        DuplicateGroup g{members[0].seq, {}};
        for (size_t k = 1; k < members.size(); ++k)
          g.copies.push_back({members[k].seq, g.keeper, members[k].exact == members[0].exact});
        out.push_back(std::move(g));
      }
    }
    i = end;
  }
  std::sort(out.begin(), out.end(),
            [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.keeper < b.keeper; });
  return out;
}

}  // namespace vorlo::upkeep
