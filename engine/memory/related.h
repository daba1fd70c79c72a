#pragma once
// The memories linked to one: the links weaving keeps for the graph (memory/graph_links.h),
// filtered by project and type.
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::memory {

struct RelatedQuery {
  int limit = 10;
  std::string project;  // empty: every project
  std::string type;     // empty: every type
};

// The live memories linked to `memory` (a live one), closest first.
Result<std::vector<store::Memory>> related_memories(store::Db& db, const store::Memory& memory,
                                                    const RelatedQuery& q);

}  // namespace vorlo::memory
