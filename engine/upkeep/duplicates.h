#pragma once
// Duplicates spotted among every memory of the store, archived ones included: memories whose
// near forms (upkeep/text_forms.h) are equal. The keeper of a group is its oldest live memory (its
// oldest one when none is live); each other is a copy, exact when its exact form is the keeper's.
#include <vector>

#include "store/db.h"
#include "store/memory_duplicates.h"

namespace vorlo::upkeep {

struct DuplicateGroup {
  int64_t keeper;
  std::vector<store::duplicates::Recorded> copies;
};

Result<std::vector<DuplicateGroup>> find_duplicates(store::Db& db);

}  // namespace vorlo::upkeep
