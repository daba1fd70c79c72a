// Links of the memory graph: woven from the memories' distinctive words and tags, kept in the
// store, and read back as the graph's edges.
#include <gtest/gtest.h>

#include <set>

#include "memory/graph.h"
#include "memory/graph_links.h"
#include "store_fixture.h"

namespace vorlo::memory {
namespace {

using Pairs = std::set<std::pair<std::string, std::string>>;

// Each test starts from an empty store, and links come only from weave_id, so edges() shows
// exactly what the weaving made.
class GraphLinks : public testing::StoreTest {
 protected:
  // Stores the memories, then weaves each as it would be at the end of a nightly run.
  void add(const std::vector<store::Memory>& memories) {
    auto db = store_->acquire();
    for (const auto& m : memories) ASSERT_TRUE(store::memories::insert(**db, m));
    for (const auto& m : memories) {
      // Weaving runs only after every insert, so a memory can link to ones that come after it in
      // the list.
      auto r = weave_id(**db, m.id);
      ASSERT_TRUE(r) << r.error();
    }
  }

  Pairs edges() {
    auto db = store_->acquire();
    // kMaxGraphNodes with no project asks for every node, so no edge is lost to the node limit.
    auto reply = graph_reply(**db, {kMaxGraphNodes, ""});
    EXPECT_TRUE(reply) << reply.error();
    auto g = nlohmann::json::parse(*reply);
    Pairs out;
    for (const auto& e : g["edges"]) {
      std::string a = e["source"], b = e["target"];
      // Each pair is stored with the smaller id first, so a→b and b→a count as one link. Seeing it
      // twice fails the insert and this expectation.
      EXPECT_TRUE(out.insert(a < b ? std::pair{a, b} : std::pair{b, a}).second) << "once each";
    }
    return out;
  }
};

store::Memory mem(std::string id, std::string project, std::string content,
                  std::vector<std::string> tags = {}) {
  return {.id = std::move(id),
          .content = std::move(content),
          .project = std::move(project),
          .tags = std::move(tags)};
}

// c has exactly a's words but sits in project Q, so it gets no link. d and e share words, not the
// cache text, and link only to each other.
TEST_F(GraphLinks, CloseWordsLinkWithinAProjectOnly) {
  add({
      mem("a", "P", "Le cache du moteur garde les requêtes récentes en mémoire vive"),
      mem("b", "P", "Vider le cache du moteur quand les requêtes récentes changent"),
      mem("c", "Q", "Le cache du moteur garde les requêtes récentes en mémoire vive"),
      mem("d", "P", "Acheter des tomates au marché samedi"),
      mem("e", "P", "Le marché du samedi ouvre tard"),
  });
  EXPECT_EQ(edges(), (Pairs{{"a", "b"}, {"d", "e"}}));
}

TEST_F(GraphLinks, SharedTagsLinkNeighboursAcrossProjects) {
  add({mem("a", "P", "un", {"sqlite"}), mem("b", "Q", "deux", {"sqlite"}),
       mem("c", "R", "trois", {"autre"})});
  EXPECT_EQ(edges(), (Pairs{{"a", "b"}}));
}

// All 200 memories share one tag. At most 400 edges shows the tag does not link all 19900 pairs,
// and at least 199 is the fewest that could join all 200.
TEST_F(GraphLinks, ACommonTagDoesNotLinkEveryPair) {
  std::vector<store::Memory> nodes;
  nodes.reserve(200);
  for (int i = 0; i < 200; ++i) nodes.push_back(mem(std::to_string(i), "P", "x", {"commun"}));
  add(nodes);
  auto e = edges();
  EXPECT_LE(e.size(), 2u * nodes.size());
  EXPECT_GE(e.size(), nodes.size() - 1) << "every memory reached";
}

TEST_F(GraphLinks, LinksFollowTheTextAndLeaveWithTheMemory) {
  add({mem("a", "P", "Le cache du moteur garde les requêtes récentes"),
       mem("b", "P", "Le cache du moteur vide les requêtes récentes")});
  ASSERT_EQ(edges(), (Pairs{{"a", "b"}}));
  {
    auto db = store_->acquire();
    auto related = related_memories(**db, "a", 5);
    ASSERT_TRUE(related);
    ASSERT_EQ(related->size(), 1u);
    EXPECT_EQ((*related)[0].id, "b");
    // Removing b must take its links with it, so the next graph has no edges.
    ASSERT_TRUE(store::memories::remove(**db, "b"));
  }
  EXPECT_EQ(edges(), Pairs{});
}

TEST(GraphLabel, LabelIsTheFirstLineShortened) {
  EXPECT_EQ(label_of("\n  Titre\nsuite"), "Titre");
  auto label = label_of(std::string(200, 'a'));
  // A 200-character line is cut to kLabelChars - 1 characters, followed by an ellipsis.
  EXPECT_EQ(label, std::string(kLabelChars - 1, 'a') + "…");
}

}  // namespace
}  // namespace vorlo::memory
