#pragma once
// Consolidation, within one project: a memory and the memories whose every sentence it already
// says (sentences compared by their near forms, upkeep/text_forms.h) become one new memory that
// says each distinct sentence of the group once, with the group's tags, its highest importance and
// its oldest date. The originals are archived, and recorded as replaced by the new memory. Only
// live memories dated and stored before `before` take part; a group is checked again, against the
// texts as they are, in the transaction that writes it.
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::upkeep {

struct Consolidation {
  std::vector<int64_t> originals;  // the memory whose sentences hold the others' first
  std::string project;
};

// A sentence said by more memories than this is not used to find a group.
inline constexpr size_t kMaxSentenceHolders = 200;

Result<std::vector<Consolidation>> plan_consolidations(store::Db& db, const std::string& before);

struct Consolidated {
  store::Memory merged;
  std::vector<std::string> originals;  // ids
};
// The new memory the group becomes, from the texts as they are now; none when the group no
// longer holds (an original changed, archived or gone).
Result<std::optional<Consolidated>> merge_group(store::Db& db, const Consolidation& c);
// Writes the new memory, archives the originals and records them as replaced, in one
// transaction that checks the group again; none when it no longer holds.
Result<std::optional<Consolidated>> consolidate(store::Db& db, const Consolidation& c);

}  // namespace vorlo::upkeep
