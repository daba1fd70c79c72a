#include "memory/graph_links.h"

#include <algorithm>
#include <numeric>

#include "memory/text.h"

namespace vorlo::memory {
namespace {

constexpr size_t kLinksPerTag = 2;      // earlier holders of a tag each node links to
constexpr size_t kLinksPerNode = 3;     // closest neighbours by words
constexpr size_t kMaxWordHolders = 60;  // words shared by more nodes say nothing
constexpr size_t kMinWordLength = 4;
constexpr double kMinCloseness = 0.2;  // Jaccard index of the distinctive words
constexpr uint32_t kMinSharedWords = 2;

// Adds each pair once, in the order first asked, with the ends as first given.
class EdgeList {
 public:
  explicit EdgeList(size_t nodes) : nodes_(nodes), seen_(nodes * nodes) {}
  void link(size_t a, size_t b) {
    if (a == b) return;
    size_t key = std::min(a, b) * nodes_ + std::max(a, b);
    if (seen_[key]) return;
    seen_[key] = true;
    edges.push_back({a, b});
  }
  std::vector<Edge> edges;

 private:
  size_t nodes_;
  std::vector<bool> seen_;
};

}  // namespace

GraphLinks::GraphLinks(size_t expected_nodes) {
  constexpr size_t kWordsPerNode = 8;  // distinct new words a node brings, about
  dictionary_.reserve(expected_nodes * kWordsPerNode);
  terms_.reserve(expected_nodes * kWordsPerNode * 2);
  node_project_.reserve(expected_nodes);
  term_ends_.reserve(expected_nodes);
}

void GraphLinks::add(std::string_view project, std::span<const std::string> tags,
                     std::string_view content) {
  const auto node = static_cast<uint32_t>(node_project_.size());
  auto p = projects_.try_emplace(std::string(project), static_cast<uint32_t>(projects_.size()));
  if (p.second) project_names_.push_back(p.first->first);
  node_project_.push_back(p.first->second);

  for (const auto& t : tags) {
    auto it = tags_.try_emplace(fold(t), static_cast<uint32_t>(tags_.size())).first;
    if (it->second == tag_holders_.size()) tag_holders_.emplace_back();
    tag_holders_[it->second].push_back(node);
  }

  const std::string& folded = folded_.emplace_back(fold(content));
  words_.clear();
  split_words(folded, words_);
  size_t begin = terms_.size();
  for (auto w : words_) {
    if (w.size() < kMinWordLength) continue;
    terms_.push_back(
        dictionary_.try_emplace(w, static_cast<uint32_t>(dictionary_.size())).first->second);
  }
  std::sort(terms_.begin() + static_cast<ptrdiff_t>(begin), terms_.end());
  terms_.erase(std::unique(terms_.begin() + static_cast<ptrdiff_t>(begin), terms_.end()),
               terms_.end());
  term_ends_.push_back(terms_.size());
}

std::span<const uint32_t> GraphLinks::terms(size_t node) const {
  size_t begin = node == 0 ? 0 : term_ends_[node - 1];
  return {terms_.data() + begin, term_ends_[node] - begin};
}

std::vector<Edge> GraphLinks::edges() const {
  EdgeList list(node_project_.size());
  // Shared tags: nodes come newest first, so each links to the next few older holders.
  for (const auto& [tag, index] : tags_) {
    const auto& holders = tag_holders_[index];
    for (size_t k = 0; k < holders.size(); ++k)
      for (size_t j = k + 1; j < holders.size() && j <= k + kLinksPerTag; ++j)
        list.link(holders[k], holders[j]);
  }
  link_words([&](size_t a, size_t b) { list.link(a, b); });
  return std::move(list.edges);
}

// Close words within a project, projects in the order of their names. For each node, a count of
// the words it shares with every other node of its project gives the closest ones.
void GraphLinks::link_words(const std::function<void(size_t, size_t)>& link) const {
  std::vector<uint32_t> by_name(project_names_.size());
  std::iota(by_name.begin(), by_name.end(), 0);
  std::sort(by_name.begin(), by_name.end(),
            [&](uint32_t a, uint32_t b) { return project_names_[a] < project_names_[b]; });
  std::vector<std::vector<uint32_t>> groups(project_names_.size());
  for (uint32_t i = 0; i < node_project_.size(); ++i) groups[node_project_[i]].push_back(i);

  // The holders of each word in a group (positions in the group, rising), one list for all.
  std::vector<uint32_t> count(dictionary_.size()), start(dictionary_.size()), holders, words;
  std::vector<uint32_t> shared, touched;
  std::vector<std::pair<double, uint32_t>> close;
  for (uint32_t project : by_name) {
    const auto& group = groups[project];
    words.clear();
    for (uint32_t node : group)
      for (uint32_t w : terms(node))
        if (count[w]++ == 0) words.push_back(w);
    uint32_t at = 0;
    for (uint32_t w : words) start[w] = std::exchange(at, at + count[w]);
    holders.resize(at);
    for (uint32_t pos = 0; pos < group.size(); ++pos)
      for (uint32_t w : terms(group[pos])) holders[start[w]++] = pos;
    for (uint32_t w : words) start[w] -= count[w];

    shared.assign(group.size(), 0);
    for (uint32_t pos = 0; pos < group.size(); ++pos) {
      touched.clear();
      const auto own = terms(group[pos]);
      for (uint32_t w : own) {
        if (count[w] < 2 || count[w] > kMaxWordHolders) continue;
        for (uint32_t k = start[w]; k < start[w] + count[w]; ++k) {
          uint32_t other = holders[k];
          if (other == pos) continue;
          if (shared[other]++ == 0) touched.push_back(other);
        }
      }
      close.clear();
      for (uint32_t other : touched) {
        uint32_t n = std::exchange(shared[other], 0);
        if (n < kMinSharedWords) continue;
        double closeness = static_cast<double>(n) /
                           static_cast<double>(own.size() + terms(group[other]).size() - n);
        if (closeness >= kMinCloseness) close.push_back({closeness, other});
      }
      std::sort(close.begin(), close.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
      });
      for (size_t k = 0; k < close.size() && k < kLinksPerNode; ++k)
        link(group[pos], group[close[k].second]);
    }
    for (uint32_t w : words) count[w] = 0;
  }
}

std::vector<Edge> link_memories(const std::vector<store::Memory>& nodes) {
  GraphLinks links;
  for (const auto& m : nodes) links.add(m.project, m.tags, m.content);
  return links.edges();
}

}  // namespace vorlo::memory
