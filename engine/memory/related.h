#pragma once
// The memories linked to one: for now the links the memory graph draws (shared tags, close
// words within a project), found among the newest memories the graph holds and the memory
// itself.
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

// The live memories linked to `memory` (a live one), newest first.
Result<std::vector<store::Memory>> related_memories(store::Db& db, const store::Memory& memory,
                                                    const RelatedQuery& q);

}  // namespace vorlo::memory
