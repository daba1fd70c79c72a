#pragma once
// Deduplication (destructive): a group of duplicates becomes its keeper alone, which takes the
// group's oldest date, every tag of the group and its highest importance; the copies, archived
// ones included, are deleted. The group is checked again, against the texts as they are, in the
// transaction that writes it.
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "upkeep/duplicates.h"

namespace vorlo::upkeep {

struct Deduplicated {
  std::string keeper;                // id
  std::vector<std::string> removed;  // ids
};

Result<std::optional<Deduplicated>> deduplicate(store::Db& db, const DuplicateGroup& group);

}  // namespace vorlo::upkeep
