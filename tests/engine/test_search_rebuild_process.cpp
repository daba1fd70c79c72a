// An engine started on a store whose index is being rebuilt listens and answers at once, as
// does an MCP server started meanwhile; the rebuild then ends by itself.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "mcp_process.h"
#include "serve/schema_modules.h"
#include "store/migrations.h"
#include "store/search_rebuild.h"
#include "store/store.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// More records than a rebuild copies in one batch, written as an older program did, and the
// rebuild of their index begun.
void make_older_store_being_rebuilt(store::Db& db) {
  store::MigrationRegistry older;
  for (const auto& step : serve::schema_modules().steps())
    if (step.name.rfind("search.", 0) != 0) older.add({step});
  ASSERT_TRUE(migrate(db, older));
  ASSERT_TRUE(
      db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
              " INSERT INTO memories(id, content, created_at)"
              " SELECT 'horse-' || i, 'Le cheval numéro ' || i, '2025' FROM n;"
              "INSERT INTO memories_fts(rowid, content, tags, project)"
              " SELECT seq, content, tags, project FROM memories"));
  ASSERT_TRUE(migrate(db, serve::schema_modules()));
  ASSERT_TRUE(store::begin_search_rebuild(db, store::OldIndex::kWhole));
}

size_t search_count(EngineProcess& engine, const std::string& query) {
  auto found = engine.call("POST", "/api/memory/search",
                           json{{"query", query}, {"project", nullptr}, {"limit", 5}}.dump());
  EXPECT_EQ(found.status, 200);
  return found.body["memories"].size();
}

TEST(SearchRebuildProcess, EngineAndMcpAnswerBeforeTheRebuildEndsWhichThenEndsByItself) {
  TempDir home;
  auto db = store::Db::open(home.path() / store::kStoreFileName);
  ASSERT_TRUE(db);
  make_older_store_being_rebuilt(*db);
  const int64_t begun = store::query_int(*db, "SELECT cursor FROM search_rebuild").value_or(-1);
  // Holding the store's write lock holds the rebuild before its first batch.
  ASSERT_TRUE(db->exec("BEGIN IMMEDIATE"));

  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  EXPECT_EQ(store::query_int(*db, "SELECT cursor FROM search_rebuild").value_or(-1), begun)
      << "the port is written while no batch is copied";
  EXPECT_EQ(search_count(engine, "cheval"), 5u) << "the old index answers meanwhile";
  McpProcess mcp(home.path());
  ASSERT_TRUE(mcp.initialize().contains("result"));

  // Let go, so that the search's record of its recall is written.
  ASSERT_TRUE(db->exec("COMMIT"));
  auto searched = mcp.tool("memory_search", {{"query", "cheval numero 1999"}});
  ASSERT_FALSE(searched["result"].value("isError", false)) << searched.dump();
  EXPECT_NE(searched.dump().find("numéro 1999"), std::string::npos) << searched.dump();
  auto stored = mcp.tool("memory_store", {{"content", "Les poneys rentrent tard"}});
  ASSERT_FALSE(stored["result"].value("isError", false)) << stored.dump();
  EXPECT_EQ(mcp.finish(), 0);
  ASSERT_TRUE(wait_until([&] {
    return store::query_int(*db, "SELECT count(*) FROM search_rebuild").value_or(1) == 0;
  }));
  EXPECT_EQ(search_count(engine, "chevaux"), 5u) << "read through the stems once rebuilt";
  EXPECT_EQ(search_count(engine, "poney rentrer"), 1u);
}

}  // namespace
}  // namespace vorlo::testing
