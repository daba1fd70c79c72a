#include "memory/related.h"

#include <algorithm>

#include "memory/graph.h"

namespace vorlo::memory {

Result<std::vector<store::Memory>> related_memories(store::Db& db, const store::Memory& memory,
                                                    const RelatedQuery& q) {
  auto nodes = TRY(store::memories::list(db, {.limit = kMaxGraphNodes}));
  auto own = std::ranges::find(nodes, memory.id, &store::Memory::id);
  // Older than every node: it takes its place at the end, as it would in a larger graph.
  if (own == nodes.end()) own = nodes.insert(nodes.end(), memory);
  const auto self = static_cast<size_t>(own - nodes.begin());

  std::vector<size_t> linked;
  for (const auto& e : link_memories(nodes)) {
    if (e.source == self) linked.push_back(e.target);
    if (e.target == self) linked.push_back(e.source);
  }
  std::ranges::sort(linked);  // the node list is newest first
  const auto repeated = std::ranges::unique(linked);
  linked.erase(repeated.begin(), repeated.end());

  std::vector<store::Memory> out;
  for (size_t node : linked) {
    if (std::cmp_greater_equal(out.size(), q.limit)) break;
    auto& m = nodes[node];
    if ((q.project.empty() || m.project == q.project) && (q.type.empty() || m.type == q.type))
      out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vorlo::memory
