// The engine and an MCP server, two processes writing the same store, index memories the same
// way: what one stores, the other finds in another form of its words.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "mcp_process.h"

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

}  // namespace
}  // namespace vorlo::testing
