#include "memory/related.h"

#include <utility>

#include "memory/graph_links.h"

namespace vorlo::memory {

namespace {
// How many of a memory's links are read before the project and type filters apply.
constexpr int kLinksRead = 500;
}  // namespace

Result<std::vector<store::Memory>> related_memories(store::Db& db, const store::Memory& memory,
                                                    const RelatedQuery& q) {
  auto linked = TRY(related_memories(db, memory.id, kLinksRead));
  std::vector<store::Memory> out;
  for (auto& m : linked) {
    if (std::cmp_greater_equal(out.size(), q.limit)) break;
    if ((q.project.empty() || m.project == q.project) && (q.type.empty() || m.type == q.type))
      out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vorlo::memory
