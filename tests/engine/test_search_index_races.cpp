// The full-text index beside other processes: assistants starting while the engine writes keep
// a healthy index, searches answer while rebuilds end and begin, and the engine carries on a
// rebuild that a process began and left.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "mcp_process.h"
#include "serve/schema_modules.h"
#include "store/memories.h"
#include "store/search_rebuild.h"
#include "store/store.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// `records` memories ("Le cheval numéro i") and a whole index; past one batch of a rebuild.
void seed(const std::filesystem::path& home, int records) {
  auto store = store::Store::open(home, serve::schema_modules(), 1);
  ASSERT_TRUE(store) << store.error();
  auto db = (*store)->acquire().value();
  ASSERT_TRUE(db->write([&]() -> Result<void> {
    for (int i = 0; i < records; ++i)
      TRY(store::memories::insert(*db, {.content = "Le cheval numéro " + std::to_string(i)}));
    return {};
  }));
}

int64_t rebuilds_under_way(store::Db& db) {
  return store::query_int(db, "SELECT count(*) FROM search_rebuild").value_or(-1);
}

// Threads that ask the engine one request after another until stopped; replies not 200 counted.
class Clients {
 public:
  Clients(int threads, const std::function<EngineProcess::Answer(int)>& ask) {
    for (int t = 0; t < threads; ++t)
      threads_.emplace_back([this, ask, t] {
        for (int i = 0; !stop_; ++i) {
          const auto answer = ask(t * 1000000 + i);
          ++(answer.status == 200 ? ok_ : failed_);
          std::lock_guard lock(mu_);
          if (answer.status != 200 && first_failure_.empty())
            first_failure_ = std::to_string(answer.status) + " " + answer.body.dump();
        }
      });
  }
  ~Clients() { stop(); }
  Clients(const Clients&) = delete;
  Clients& operator=(const Clients&) = delete;
  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  int ok() const { return ok_; }
  int failed() const { return failed_; }
  std::string first_failure() {
    std::lock_guard lock(mu_);
    return first_failure_;
  }

 private:
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ok_{0}, failed_{0};
  std::mutex mu_;
  std::string first_failure_;
};

TEST(SearchIndexRaces, AssistantsStartingBesideAWritingEngineLeaveAHealthyIndexAsItIs) {
  TempDir home;
  seed(home.path(), 1200);
  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  auto db = store::Db::open(home.path() / store::kStoreFileName);
  ASSERT_TRUE(db);
  Clients writers(4, [&](int n) {
    return engine.call(
        "POST", "/api/memory/smart-store",
        json{{"content", "Une note écrite pendant les démarrages " + std::to_string(n)}}.dump());
  });
  int begun_at = 0;
  for (int start = 1; start <= 40 && begun_at == 0; ++start) {
    McpProcess mcp(home.path());
    ASSERT_TRUE(mcp.initialize().contains("result"));
    auto reply = mcp.tool("memory_whats_up", json::object());
    ASSERT_FALSE(reply["result"].value("isError", false)) << reply.dump();
    EXPECT_EQ(mcp.finish(), 0);
    if (rebuilds_under_way(*db) != 0) begun_at = start;
  }
  writers.stop();
  EXPECT_EQ(begun_at, 0) << "the start at which a rebuild began";
  EXPECT_GT(writers.ok(), 0);
  EXPECT_EQ(writers.failed(), 0) << writers.first_failure();
}

TEST(SearchIndexRaces, SearchesAnswerWhileRebuildsBeginAndEnd) {
  TempDir home;
  seed(home.path(), 300);
  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  Clients searchers(4, [&](int n) {
    return engine.call(
        "POST", "/api/memory/search",
        json{{"query", n % 2 ? "cheval" : "chevaux numero"}, {"project", nullptr}}.dump());
  });
  auto db = store::Db::open(home.path() / store::kStoreFileName);
  ASSERT_TRUE(db);
  for (int cycle = 0; cycle < 60; ++cycle) {
    ASSERT_TRUE(store::begin_search_rebuild(*db, store::OldIndex::kUnusable));
    for (;;) {
      auto ended = store::rebuild_search_batch(*db, 1000);
      ASSERT_TRUE(ended) << ended.error();
      if (*ended) break;
    }
  }
  searchers.stop();
  EXPECT_GT(searchers.ok(), 0);
  EXPECT_EQ(searchers.failed(), 0) << searchers.first_failure();
}

TEST(SearchIndexRaces, TheEngineCarriesOnARebuildThatAnExitedAssistantBegan) {
  TempDir home;
  seed(home.path(), 6000);
  EngineProcess engine(home.path());
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  auto db = store::Db::open(home.path() / store::kStoreFileName);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("UPDATE memories_fts_data SET block = x'0102030405' WHERE id > 10"));
  {
    // The assistant's search meets the damaged index and begins its rebuild; it is then killed
    // between two batches (the write lock held here keeps it from the next one).
    McpProcess mcp(home.path());
    ASSERT_TRUE(mcp.initialize().contains("result"));
    // Answered from the newest records, which every word matches: while few batches are in.
    auto reply = mcp.tool("memory_search", {{"query", "cheval numero"}});
    ASSERT_NE(reply.dump().find("numéro 5999"), std::string::npos) << reply.dump();
    ASSERT_TRUE(db->exec("BEGIN IMMEDIATE"));
  }
  ASSERT_TRUE(db->exec("COMMIT"));
  ASSERT_EQ(rebuilds_under_way(*db), 1) << "the assistant ended its rebuild before it was killed";
  auto found = engine.call("POST", "/api/memory/search",
                           json{{"query", "cheval"}, {"project", nullptr}}.dump());
  EXPECT_EQ(found.status, 200) << found.body.dump();
  EXPECT_TRUE(wait_until([&] { return rebuilds_under_way(*db) == 0; }))
      << "the engine left the rebuild under way";
}

}  // namespace
}  // namespace vorlo::testing
