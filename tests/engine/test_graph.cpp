// Links of the memory graph.
#include <gtest/gtest.h>

#include <set>

#include "memory/graph.h"

namespace vorlo::memory {
namespace {

store::Memory mem(std::string id, std::string project, std::string content,
                  std::vector<std::string> tags = {}) {
  store::Memory m;
  m.id = std::move(id);
  m.project = std::move(project);
  m.content = std::move(content);
  m.tags = std::move(tags);
  return m;
}

std::set<std::pair<std::string, std::string>> links(const std::vector<store::Memory>& nodes) {
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& e : link_memories(nodes)) {
    auto a = nodes[e.source].id, b = nodes[e.target].id;
    out.insert(a < b ? std::pair{a, b} : std::pair{b, a});
  }
  return out;
}

TEST(GraphLinks, CloseWordsLinkWithinAProjectOnly) {
  std::vector<store::Memory> nodes = {
      mem("a", "P", "Le cache du moteur garde les requêtes récentes en mémoire vive"),
      mem("b", "P", "Vider le cache du moteur quand les requêtes récentes changent"),
      mem("c", "Q", "Le cache du moteur garde les requêtes récentes en mémoire vive"),
      mem("d", "P", "Acheter des tomates au marché samedi"),
  };
  EXPECT_EQ(links(nodes), (std::set<std::pair<std::string, std::string>>{{"a", "b"}}));
}

TEST(GraphLinks, SharedTagsLinkNeighboursAcrossProjects) {
  std::vector<store::Memory> nodes = {mem("a", "P", "un", {"SQLite"}),
                                      mem("b", "Q", "deux", {"sqlite"}),
                                      mem("c", "R", "trois", {"autre"})};
  EXPECT_EQ(links(nodes), (std::set<std::pair<std::string, std::string>>{{"a", "b"}}));
}

TEST(GraphLinks, ACommonTagDoesNotLinkEveryPair) {
  std::vector<store::Memory> nodes;
  nodes.reserve(200);
  for (int i = 0; i < 200; ++i) nodes.push_back(mem(std::to_string(i), "P", "x", {"commun"}));
  auto edges = link_memories(nodes);
  EXPECT_LE(edges.size(), 2u * nodes.size());
  EXPECT_GE(edges.size(), nodes.size() - 1) << "still one connected chain";
}

TEST(GraphLinks, LabelIsTheFirstLineShortened) {
  EXPECT_EQ(label_of("\n  Titre\nsuite"), "Titre");
  auto label = label_of(std::string(200, 'a'));
  EXPECT_EQ(label, std::string(kLabelChars - 1, 'a') + "…");
}

}  // namespace
}  // namespace vorlo::memory
