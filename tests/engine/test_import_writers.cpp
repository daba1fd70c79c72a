// A large import shares the store: saves from the dashboard and from an assistant's MCP process,
// and a second import, finish while it is under way; a crash halfway leaves what a second
// import of the same file completes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine_fixture.h"
#include "mcp_process.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// Items first..first+count: the even ones with an id, the odd ones found again by their text.
std::string import_body(int first, int count) {
  json data = json::array();
  for (int i = first; i < first + count; ++i) {
    json item = {{"content", "Souvenir importé numéro " + std::to_string(i) +
                                 " sur le chantier de la grange et ses poutres"},
                 {"project", "import-" + std::to_string(i % 7)},
                 {"tags", {"lot-" + std::to_string(i % 50)}}};
    if (i % 2 == 0) item["id"] = "imp-" + std::to_string(i);
    data.push_back(std::move(item));
  }
  return json{{"data", std::move(data)}}.dump();
}

int total(const EngineProcess& engine) {
  return engine.call("GET", "/api/memory/stats").body.value("total", -1);
}

TEST(ImportWriters, SavesAndASecondImportFinishWhileALargeImportIsUnderWay) {
  constexpr int kItems = 20000;
  TempDir home;
  EngineProcess engine(home.path());
  engine.wait_long_for_replies();
  std::atomic<bool> import_done{false};
  EngineProcess::Answer big;
  std::thread importing([&] {
    big = engine.call("POST", "/api/memory/import", import_body(0, kItems));
    import_done = true;
  });
  // Under way: its first batches are in the store, where readers see them.
  ASSERT_TRUE(wait_until([&] { return import_done || total(engine) > 0; }));
  const bool seen_under_way = !import_done;

  McpProcess mcp(home.path());
  const bool mcp_ready = mcp.initialize().contains("result");
  auto stored = mcp.tool("memory_store", {{"content", "Noté par un assistant pendant l'import"}});
  auto saved = engine.call("POST", "/api/memory/smart-store",
                           R"({"content":"Noté depuis le tableau de bord pendant l'import"})");
  auto second = engine.call("POST", "/api/memory/import", import_body(kItems, 200));
  const bool saved_under_way = !import_done;
  importing.join();

  EXPECT_TRUE(seen_under_way) << "nothing of the import was visible before its end";
  EXPECT_TRUE(mcp_ready);
  ASSERT_TRUE(stored.contains("result")) << stored.dump();
  EXPECT_FALSE(stored["result"].value("isError", false)) << stored.dump();
  EXPECT_EQ(saved.status, 200) << saved.body.dump();
  EXPECT_EQ(second.status, 200) << second.body.dump();
  EXPECT_EQ(second.body.value("imported", 0), 200);
  EXPECT_TRUE(saved_under_way) << "the saves and the second import waited for the first's end";
  EXPECT_EQ(big.status, 200) << big.body.dump();
  EXPECT_EQ(big.body.value("imported", 0), kItems);
  EXPECT_EQ(total(engine), kItems + 202);
  EXPECT_EQ(mcp.finish(), 0);
}

TEST(ImportWriters, TheSameFileAgainFinishesAnImportACrashCut) {
  constexpr int kItems = 6000;
  TempDir home;
  const std::string body = import_body(0, kItems);
  {
    EngineProcess engine(home.path());
    engine.wait_long_for_replies();
    std::thread importing([&] { (void)engine.call("POST", "/api/memory/import", body); });
    ASSERT_TRUE(wait_until([&] { return total(engine) > 0; }));
    engine.kill();
    importing.join();
  }
  EngineProcess again(home.path());
  again.wait_long_for_replies();
  auto a = again.call("POST", "/api/memory/import", body);
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_GT(a.body.value("skipped", 0), 0) << "what the first import wrote stayed";
  EXPECT_EQ(a.body.value("imported", 0) + a.body.value("skipped", 0), kItems) << a.body.dump();
  EXPECT_EQ(a.body.value("errors", -1), 0);
  EXPECT_EQ(total(again), kItems) << "no item twice";
}

}  // namespace
}  // namespace vorlo::testing
