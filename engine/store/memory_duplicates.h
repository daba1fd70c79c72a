#pragma once
// The duplicates the upkeep recorded: each copy names the memory it repeats (its keeper, the
// oldest of the group). Nothing here merges or deletes a memory.
#include <cstdint>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::store::duplicates {

struct Recorded {
  int64_t seq;
  int64_t keeper;
  bool exact;  // the same text once case, accents, spacing and punctuation are set aside
  bool operator==(const Recorded&) const = default;
};

// Every recorded copy, by seq.
Result<std::vector<Recorded>> all(Db& db);
Result<void> record(Db& db, const Recorded& copy);
Result<void> forget(Db& db, int64_t seq);

struct Group {
  Memory keeper;
  std::vector<Memory> copies;  // live ones, oldest first
};
struct Summary {
  int64_t groups = 0;
  int64_t copies = 0;
};
// Groups of live memories (an archived copy, such as the original of a consolidated memory, is
// merged by the destructive mode but not shown), within `project` when it is not empty.
Result<Summary> summary(Db& db, const std::string& project = {});
// The first `limit` of those groups, the keeper oldest first.
Result<std::vector<Group>> groups(Db& db, const std::string& project, int limit);

}  // namespace vorlo::store::duplicates
