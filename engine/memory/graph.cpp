#include "memory/graph.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/utf8.h"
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
  if (utf8::length(first) <= kLabelChars) return first;
  return trim(truncate(first, kLabelChars - 1)) + "…";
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

  // Close words within a project. Words become numbers; for each node, a count of the words
  // it shares with every other node of its project gives the closest ones.
  std::unordered_map<std::string, uint32_t> dictionary;
  std::vector<std::vector<uint32_t>> terms(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (auto& w : words(nodes[i].content)) {
      if (w.size() < kMinWordLength) continue;
      auto it =
          dictionary.try_emplace(std::move(w), static_cast<uint32_t>(dictionary.size())).first;
      terms[i].push_back(it->second);
    }
    std::sort(terms[i].begin(), terms[i].end());
    terms[i].erase(std::unique(terms[i].begin(), terms[i].end()), terms[i].end());
  }
  std::map<std::string, std::vector<size_t>> by_project;
  for (size_t i = 0; i < nodes.size(); ++i) by_project[nodes[i].project].push_back(i);

  std::vector<std::vector<uint32_t>> holders(dictionary.size());  // node positions in a group
  std::vector<uint32_t> shared;
  std::vector<uint32_t> touched;
  for (const auto& [project, group] : by_project) {
    for (uint32_t pos = 0; pos < group.size(); ++pos)
      for (uint32_t w : terms[group[pos]]) holders[w].push_back(pos);
    shared.assign(group.size(), 0);
    for (uint32_t pos = 0; pos < group.size(); ++pos) {
      touched.clear();
      for (uint32_t w : terms[group[pos]]) {
        const auto& h = holders[w];
        if (h.size() < 2 || h.size() > kMaxWordHolders) continue;
        for (uint32_t other : h) {
          if (other == pos) continue;
          if (shared[other]++ == 0) touched.push_back(other);
        }
      }
      std::vector<std::pair<double, uint32_t>> close;
      size_t own = terms[group[pos]].size();
      for (uint32_t other : touched) {
        uint32_t count = shared[other];
        shared[other] = 0;
        if (count < kMinSharedWords) continue;
        double closeness = static_cast<double>(count) /
                           static_cast<double>(own + terms[group[other]].size() - count);
        if (closeness >= kMinCloseness) close.push_back({closeness, other});
      }
      std::sort(close.begin(), close.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
      });
      for (size_t k = 0; k < close.size() && k < kLinksPerNode; ++k)
        link(group[pos], group[close[k].second]);
    }
    for (size_t i : group)
      for (uint32_t w : terms[i]) holders[w].clear();
  }
  return edges;
}

Result<nlohmann::json> build_graph(store::Db& db, const GraphQuery& q) {
  store::memories::ListQuery lq{std::clamp(q.limit, 0, kMaxGraphNodes), q.project, false};
  const auto nodes = TRY(store::memories::list(db, lq));
  nlohmann::json out_nodes = nlohmann::json::array();
  for (const auto& m : nodes) {
    auto n = store::to_json(m);
    n["label"] = label_of(m.content);
    out_nodes.push_back(std::move(n));
  }
  nlohmann::json out_edges = nlohmann::json::array();
  for (const auto& e : link_memories(nodes)) {
    out_edges.push_back({{"source", nodes[e.source].id}, {"target", nodes[e.target].id}});
  }
  return nlohmann::json{{"nodes", std::move(out_nodes)}, {"edges", std::move(out_edges)}};
}

}  // namespace vorlo::memory
