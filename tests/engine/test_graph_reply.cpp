// The graph's reply text, pinned: the dashboard reads these exact fields in this order, and the
// links the engine has always drawn.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "memory/graph.h"
#include "memory/graph_links.h"
#include "store/store.h"
#include "store_fixture.h"
#include "support/temp_dir.h"

namespace vorlo::memory {
namespace {

store::Memory mem(std::string id, std::string created_at, std::string project, std::string content,
                  std::vector<std::string> tags = {}, int importance = 5,
                  std::string type = "note") {
  store::Memory m;
  m.id = std::move(id);
  m.created_at = std::move(created_at);
  m.project = std::move(project);
  m.content = std::move(content);
  m.tags = std::move(tags);
  m.importance = importance;
  m.type = std::move(type);
  return m;
}

class GraphReply : public vorlo::testing::StoreTest {
 protected:
  void add(const store::Memory& m) {
    auto db = store_->acquire().value();
    auto r = store::memories::insert(*db, m);
    ASSERT_TRUE(r) << r.error();
    added_.push_back(m.id);
  }
  // Weaves every memory added, as a nightly run would.
  void weave() {
    auto db = store_->acquire().value();
    for (const auto& id : added_) ASSERT_TRUE(weave_id(*db, id));
  }
  std::vector<std::string> added_;
  std::string reply(const GraphQuery& q) {
    auto db = store_->acquire().value();
    auto r = graph_reply(*db, q);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : "";
  }
};

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST_F(GraphReply, SmallStoreGivesTheSameTextAsAlways) {
  add(mem("a", "2025-03-01T10:00:00.000Z", "Atlas",
          "Migrer la base \"Oracle\" vers SQLite\nétape 2 : les index\ttabulés", {"SQLite", "Base"},
          8, "decision"));
  add(mem("b", "2025-03-02T10:00:00.000Z", "Atlas",
          "Migrer la base Oracle vers SQLite : les index et les vues", {"migration"}));
  add(mem("c", "2025-03-02T10:00:00.000Z", "",
          "Contrôle \x01 et \\ barre / oblique, émoji 😀 et un très long titre qui dépasse "
          "largement les quatre-vingts caractères du libellé",
          {"Évènement"}, 1));
  add(mem("d", "2025-02-01T08:30:00.000Z", "Maison", "  \n  Acheter des tomates\r\n au marché", {},
          10, "todo"));
  auto archived = mem("e", "2025-03-05T00:00:00.000Z", "Atlas", "Archivé", {"sqlite"});
  archived.archived = true;
  add(archived);
  add(mem("f", "2025-01-15T12:00:00.000Z", "Maison", "Courses du samedi", {"courses", "BASE"}));
  weave();

  // Keys in alphabetical order; the newest first (the later of two at the same time first);
  // the links read node by node in that order: b's word link to a, then a's tag link to f
  // ("Base" and "BASE"); archived left out.
  const std::string c =
      R"json({"content":"Contrôle \u0001 et \\ barre / oblique, émoji 😀 et un très long titre qui dépasse largement les quatre-vingts caractères du libellé","created_at":"2025-03-02T10:00:00.000Z","id":"c","importance":1,"label":"Contrôle \u0001 et \\ barre / oblique, émoji 😀 et un très long titre qui dépasse larg…","project":"","tags":["Évènement"],"type":"note"})json";
  const std::string b =
      R"json({"content":"Migrer la base Oracle vers SQLite : les index et les vues","created_at":"2025-03-02T10:00:00.000Z","id":"b","importance":5,"label":"Migrer la base Oracle vers SQLite : les index et les vues","project":"Atlas","tags":["migration"],"type":"note"})json";
  const std::string a =
      R"json({"content":"Migrer la base \"Oracle\" vers SQLite\nétape 2 : les index\ttabulés","created_at":"2025-03-01T10:00:00.000Z","id":"a","importance":8,"label":"Migrer la base \"Oracle\" vers SQLite","project":"Atlas","tags":["SQLite","Base"],"type":"decision"})json";
  const std::string d =
      R"json({"content":"  \n  Acheter des tomates\r\n au marché","created_at":"2025-02-01T08:30:00.000Z","id":"d","importance":10,"label":"Acheter des tomates","project":"Maison","tags":[],"type":"todo"})json";
  const std::string f =
      R"json({"content":"Courses du samedi","created_at":"2025-01-15T12:00:00.000Z","id":"f","importance":5,"label":"Courses du samedi","project":"Maison","tags":["courses","BASE"],"type":"note"})json";
  const std::string edges =
      R"json({"edges":[{"source":"b","target":"a"},{"source":"a","target":"f"}])json";
  EXPECT_EQ(reply({1000, ""}),
            edges + ",\"nodes\":[" + c + "," + b + "," + a + "," + d + "," + f + "]}");
  EXPECT_EQ(reply({2, ""}), R"({"edges":[],"nodes":[)" + c + "," + b + "]}");
  EXPECT_EQ(reply({1000, "Maison"}), R"({"edges":[],"nodes":[)" + d + "," + f + "]}");
  EXPECT_EQ(reply({0, ""}), R"({"edges":[],"nodes":[]})");
}

TEST_F(GraphReply, TextThatIsNotUtf8ComesOutRepaired) {
  // Written by another program: each invalid part reads as one U+FFFD, the rest as it was.
  add(mem("a", "2025-03-01T10:00:00.000Z", "Ab\xC3", "d\xE9j\xE0 vu \xF0\x9F\x98 fin\nsuite"));
  auto text = reply({1000, ""});
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  const auto& node = parsed["nodes"][0];
  EXPECT_EQ(node["content"], "d\uFFFDj\uFFFD vu \uFFFD fin\nsuite");
  EXPECT_EQ(node["label"], "d\uFFFDj\uFFFD vu \uFFFD fin");
  EXPECT_EQ(node["project"], "Ab\uFFFD");
}

// A thousand memories in a few projects, sharing words and tags as real ones do: every rule of
// the links comes into play (tag chains, case-folded tags, a tag twice on one memory, words too
// common to count, closeness), so the links and their order are pinned with the nodes.
TEST_F(GraphReply, ThousandNodesGiveTheSameTextAsAlways) {
  const char* words[] = {"cache",  "moteur",  "requête", "index",   "sqlite",  "réunion",
                         "client", "facture", "budget",  "tomates", "marché",  "voyage",
                         "train",  "Lyon",    "Paris",   "école",   "rapport", "projet"};
  const char* syllables[] = {"ka", "lo", "mi", "ra", "te", "su"};
  const char* tags[] = {"Base", "base", "Réseau", "reseau", "perso", "travail", "ÉTÉ"};
  {
    auto db = store_->acquire().value();
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      uint64_t r = 12345;
      auto next = [&](uint64_t n) {
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        return (r >> 33) % n;
      };
      for (int i = 0; i < 1200; ++i) {
        std::string content = "Note " + std::to_string(i % 37);
        for (uint64_t k = 0, n = 1 + next(4); k < n; ++k)
          content += " " + std::string(words[next(18)]);
        for (uint64_t k = 0, n = 2 + next(4); k < n; ++k)  // a few of 120 less common words
          content +=
              " " + std::string(syllables[next(6)]) + syllables[next(5)] + syllables[next(4)];
        if (i % 5 == 0) content += "\nsuite de la note " + std::to_string(i);
        std::vector<std::string> t;
        if (next(3) != 0) t.push_back(tags[next(7)]);
        if (next(4) == 0) t.push_back(tags[next(7)]);
        char date[40];
        std::snprintf(date, sizeof date, "2025-%02d-%02dT%02d:00:00.000Z",
                      static_cast<int>(1 + next(12)), static_cast<int>(1 + next(28)),
                      static_cast<int>(next(3)));
        auto m = mem("n" + std::to_string(i), date, "P" + std::to_string(next(4)), content, t,
                     static_cast<int>(1 + next(10)));
        TRY(store::memories::insert(*db, m));
        added_.push_back(m.id);
      }
      return {};
    }));
  }
  weave();
  struct Case {
    GraphQuery query;
    size_t size;
    uint64_t digest;
  };
  const Case cases[] = {{{1000, ""}, 351213, 6795355448816699989ull},
                        {{500, ""}, 157040, 17585335241689000398ull},
                        {{1000, "P2"}, 89260, 17828847079422125088ull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query.limit);
    SCOPED_TRACE(c.query.project);
    auto text = reply(c.query);
    EXPECT_EQ(text.size(), c.size);
    EXPECT_EQ(fnv1a(text), c.digest);
  }
}

// The dashboard asks again on every change: within a burst, the pages of the newest thousand,
// spread over the file when their dates do not follow their order of entry, stay in the
// connection's cache; after a quiet time the first reply fills no more cache than SQLite's
// default, as that memory is given back again at the next quiet time.
TEST_F(GraphReply, RepliesOfABurstReadNoPageFromTheFile) {
  {
    auto db = store_->acquire().value();
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      const std::string filler(3000, 'x');  // a memory a page
      for (int i = 0; i < 3000; ++i) {
        char date[40];
        std::snprintf(date, sizeof date, "2025-01-01T00:00:%02d.%03dZ", (i * 7919) % 60,
                      (i * 104729) % 1000);
        TRY(store::memories::insert(*db, mem("n" + std::to_string(i), date, "P",
                                             "Note " + std::to_string(i) + " " + filler)));
      }
      return {};
    }));
  }
  store_->release_idle_caches(std::chrono::milliseconds(0));
  struct Read {
    int misses, cache_used;
  };
  auto request = [&] {  // a request of its own, as the engine's routes do
    auto db = store_->acquire().value();
    int misses = 0, used = 0, high = 0;
    sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &high, 1);
    EXPECT_TRUE(graph_reply(*db, {1000, ""}));
    sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &high, 1);
    sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &high, 0);
    return Read{misses, used};
  };
  auto after_quiet = request();
  EXPECT_GT(after_quiet.misses, 500) << "the rows are read from the file";
  EXPECT_LT(after_quiet.cache_used, 3 << 20) << "no more than SQLite's default, about 2 MB";
  request();  // the cache grows to hold them
  EXPECT_EQ(request().misses, 0);
}
}  // namespace
}  // namespace vorlo::memory
