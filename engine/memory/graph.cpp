#include "memory/graph.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "memory/text.h"

namespace vorlo::memory {
namespace {

constexpr size_t kLinksPerTag = 2;      // earlier holders of a tag each node links to
constexpr size_t kLinksPerNode = 3;     // closest neighbours by words
constexpr size_t kMaxWordHolders = 60;  // words shared by more nodes say nothing
constexpr size_t kMinWordLength = 4;
constexpr double kMinCloseness = 0.2;  // Jaccard index of the distinctive words
constexpr size_t kMinSharedWords = 2;

uint64_t pair_key(size_t a, size_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

}  // namespace

std::string label_of(const std::string& content) {
  std::string all = trim(content);
  std::string first = trim(all.substr(0, all.find('\n')));
  if (utf16_length(first) <= kLabelChars) return first;
  return trim(truncate_utf16(first, kLabelChars - 1)) + "…";
}

std::vector<Edge> link_memories(const std::vector<store::Memory>& nodes) {
  std::vector<Edge> edges;
  std::unordered_set<uint64_t> seen;
  auto link = [&](size_t a, size_t b) {
    if (a != b && seen.insert(pair_key(a, b)).second) edges.push_back({a, b});
  };

  // Shared tags: nodes come newest first, so each links to the next few older holders.
  std::unordered_map<std::string, std::vector<size_t>> by_tag;
  for (size_t i = 0; i < nodes.size(); ++i)
    for (const auto& t : nodes[i].tags) by_tag[fold(t)].push_back(i);
  for (const auto& [tag, holders] : by_tag)
    for (size_t k = 0; k < holders.size(); ++k)
      for (size_t j = k + 1; j < holders.size() && j <= k + kLinksPerTag; ++j)
        link(holders[k], holders[j]);

  // Close words within a project.
  std::vector<std::vector<std::string>> terms(nodes.size());
  std::map<std::string, std::unordered_map<std::string, std::vector<size_t>>> index;
  for (size_t i = 0; i < nodes.size(); ++i) {
    std::set<std::string> uniq;
    for (auto& w : words(nodes[i].content))
      if (w.size() >= kMinWordLength) uniq.insert(std::move(w));
    terms[i].assign(uniq.begin(), uniq.end());
    auto& project_index = index[nodes[i].project];
    for (const auto& w : terms[i]) project_index[w].push_back(i);
  }
  for (const auto& [project, words_index] : index) {
    std::unordered_map<uint64_t, uint32_t> shared;
    for (const auto& [w, holders] : words_index) {
      if (holders.size() < 2 || holders.size() > kMaxWordHolders) continue;
      for (size_t a = 0; a < holders.size(); ++a)
        for (size_t b = a + 1; b < holders.size(); ++b) ++shared[pair_key(holders[a], holders[b])];
    }
    std::unordered_map<size_t, std::vector<std::pair<double, size_t>>> best;
    for (const auto& [key, count] : shared) {
      if (count < kMinSharedWords) continue;
      size_t a = key >> 32, b = key & 0xFFFFFFFF;
      double closeness = static_cast<double>(count) /
                         static_cast<double>(terms[a].size() + terms[b].size() - count);
      if (closeness < kMinCloseness) continue;
      best[a].push_back({closeness, b});
      best[b].push_back({closeness, a});
    }
    std::vector<size_t> order;
    for (const auto& [a, list] : best) order.push_back(a);
    std::sort(order.begin(), order.end());  // stable output whatever the hash order
    for (size_t a : order) {
      auto list = best[a];
      std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
      });
      for (size_t k = 0; k < list.size() && k < kLinksPerNode; ++k) link(a, list[k].second);
    }
  }
  return edges;
}

fw::Result<nlohmann::json> build_graph(store::Db& db, const GraphQuery& q) {
  store::memories::ListQuery lq{std::clamp(q.limit, 0, kMaxGraphNodes), q.project, false};
  auto nodes = store::memories::list(db, lq);
  if (!nodes) return fw::fail(nodes.error());
  nlohmann::json out_nodes = nlohmann::json::array();
  for (const auto& m : *nodes) {
    auto n = store::to_json(m);
    n["label"] = label_of(m.content);
    out_nodes.push_back(std::move(n));
  }
  nlohmann::json out_edges = nlohmann::json::array();
  for (const auto& e : link_memories(*nodes)) {
    out_edges.push_back({{"source", (*nodes)[e.source].id}, {"target", (*nodes)[e.target].id}});
  }
  return nlohmann::json{{"nodes", std::move(out_nodes)}, {"edges", std::move(out_edges)}};
}

}  // namespace vorlo::memory
