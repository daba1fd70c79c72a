#pragma once
// The links of the memory graph, gathered node by node as the rows are read: each node's
// project, folded tags and distinctive words become numbers, so that no text is kept.
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/graph.h"

namespace vorlo::memory {

class GraphLinks {
 public:
  explicit GraphLinks(size_t expected_nodes = 0);
  // Nodes come newest first.
  void add(std::string_view project, std::span<const std::string> tags, std::string_view content);
  std::vector<Edge> edges() const;

 private:
  void link_words(const std::function<void(size_t, size_t)>& link) const;
  std::span<const uint32_t> terms(size_t node) const;

  std::unordered_map<std::string, uint32_t> projects_;  // name to index
  std::vector<std::string_view> project_names_;         // keys of projects_
  std::vector<uint32_t> node_project_;
  // Folded tag to its holders; the map's own order is the order of the tag links.
  std::unordered_map<std::string, uint32_t> tags_;
  std::vector<std::vector<uint32_t>> tag_holders_;
  // Words of four letters or more, numbered; each node's, sorted, in one list.
  std::deque<std::string> folded_;  // the texts the dictionary's keys point into
  std::unordered_map<std::string_view, uint32_t> dictionary_;
  std::vector<uint32_t> terms_;
  std::vector<size_t> term_ends_;
  std::vector<std::string_view> words_;  // scratch
};

}  // namespace vorlo::memory
