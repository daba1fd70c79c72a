// The engine and an MCP server, two processes writing the same store, index memories the same
// way: what one stores, the other finds in another form of its words.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "mcp_process.h"
#include "serve/schema_modules.h"
#include "store/memories.h"
#include "store/store.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

TEST(SearchAcrossProcesses, WhatOneStoresTheOtherFindsInAnyForm) {
  TempDir home;
  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  McpProcess mcp(home.path());
  ASSERT_TRUE(mcp.initialize().contains("result"));

  const std::string horses = "Les chevaux de Julie dorment à l'écurie du village";
  auto stored = mcp.tool("memory_store", {{"content", horses}, {"type", "note"}});
  ASSERT_FALSE(stored["result"].value("isError", false)) << stored.dump();
  auto found = engine.call("POST", "/api/memory/search",
                           json{{"query", "cheval ecurie"}, {"project", nullptr}}.dump());
  ASSERT_EQ(found.status, 200);
  ASSERT_FALSE(found.body["memories"].empty()) << found.body.dump();
  EXPECT_EQ(found.body["memories"][0]["content"], horses);

  const std::string fair = "The user is organising the spring fair of the school";
  ASSERT_EQ(engine.call("POST", "/api/memory/smart-store", json{{"content", fair}}.dump()).status,
            200);
  auto searched = mcp.tool("memory_search", {{"query", "organised fair"}});
  ASSERT_FALSE(searched["result"].value("isError", false)) << searched.dump();
  EXPECT_NE(searched.dump().find("organising the spring fair"), std::string::npos)
      << searched.dump();
  EXPECT_EQ(mcp.finish(), 0);
}

// The engine keeps the counts of a query's words between searches; a write of another process
// changes which word is the rarer, and the engine ranks by the new counts.
TEST(SearchAcrossProcesses, WeightsFollowAnotherProcessWrites) {
  TempDir home;
  auto store = store::Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store) << store.error();
  auto add = [&](const std::string& word, int records) {
    auto db = (*store)->acquire().value();
    for (int i = 0; i < records; ++i) {
      store::Memory m;
      m.id = word + "-" + std::to_string(i) + "-" + std::to_string(records);
      m.content = "Un bloc de " + word + " numéro " + std::to_string(i);
      ASSERT_TRUE(store::memories::insert(*db, m));
    }
  };
  add("ambre", 1);
  add("basalte", 3);
  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  auto first = [&] {
    auto r = engine.call("POST", "/api/memory/search",
                         json{{"query", "ambre basalte"}, {"project", nullptr}}.dump());
    EXPECT_EQ(r.status, 200);
    if (r.status != 200 || r.body["memories"].empty()) return std::string();
    std::string id = r.body["memories"][0]["id"];
    return id.substr(0, id.find('-'));
  };
  // Searched again and again: the engine's connections keep the counts of both words.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(first(), "ambre");
  add("ambre", 5);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(first(), "basalte") << i;
}

}  // namespace
}  // namespace vorlo::testing
