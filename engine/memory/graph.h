#pragma once
// The memory graph: the newest memories as nodes, and the woven links among them
// (memory/graph_links.h).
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

// The node's label: the first line of its content, shortened.
std::string label_of(std::string_view content);

// The reply as JSON text, {"edges": [{source, target}], "nodes": [...]}, keys in alphabetical
// order; a node is the record (store::to_json) with its label.
Result<std::string> graph_reply(store::Db& db, const GraphQuery& q);

}  // namespace vorlo::memory
