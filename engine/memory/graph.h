#pragma once
// The memory graph: the newest memories as nodes, linked when they share a tag or when their
// words are close within one project.
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::memory {

inline constexpr int kMaxGraphNodes = 1000;
inline constexpr size_t kLabelChars = 80;

struct GraphQuery {
  int limit = 500;      // at most kMaxGraphNodes
  std::string project;  // empty: every project
};

struct Edge {
  size_t source, target;  // indexes into the node list
};

// Links among nodes: per shared tag, each node to its nearest few holders of that tag; per
// project, each node to the few nodes sharing the most distinctive words with it.
std::vector<Edge> link_memories(const std::vector<store::Memory>& nodes);

// The node's label: the first line of its content, shortened.
std::string label_of(std::string_view content);

// The reply as JSON text, {"edges": [{source, target}], "nodes": [...]}, keys in alphabetical
// order; a node is the record (store::to_json) with its label.
Result<std::string> graph_reply(store::Db& db, const GraphQuery& q);

}  // namespace vorlo::memory
