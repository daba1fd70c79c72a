// A rebuild of the full-text index runs while the store answers: every memory stays findable
// meanwhile, the changes made meanwhile reach the new index, and a process killed mid-way
// leaves a rebuild that the next one finishes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>

#include "engine_fixture.h"
#include "serve/schema_modules.h"
#include "statement_hook.h"
#include "store/memories.h"
#include "store/migrations.h"
#include "store/search_index.h"
#include "store/search_memories.h"
#include "store/search_rebuild.h"
#include "store/store.h"

namespace vorlo::store {
namespace {

using vorlo::testing::kEventBound;
using Ids = std::vector<std::string>;

constexpr int kRecords = 30;
constexpr int kBatch = 5;

Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

Ids found(Db& db, const std::string& text) {
  auto r = memories::search(db, {.text = text, .project = "", .limit = 100});
  EXPECT_TRUE(r) << r.error();
  Ids ids;
  if (r)
    for (const auto& m : *r) ids.push_back(m.id);
  return sorted(ids);
}

std::string integrity(Db& db) {
  auto r = db.exec("INSERT INTO memories_fts(memories_fts, rank) VALUES ('integrity-check', 1)");
  return r ? "" : r.error();
}

// A store whose index must be rebuilt, and the ids of its records ("Le cheval numéro i").
struct Harm {
  const char* what;
  std::function<bool(Db&)> apply;   // on a store of kRecords records
  bool older = false;               // the records are written as an older program did
  const char* unindexed = nullptr;  // the id of a record that apply() left out of the index
};

Ids make_store(const std::filesystem::path& home, const Harm& harm) {
  Ids ids;
  auto db = Db::open(home / kStoreFileName);
  EXPECT_TRUE(db);
  MigrationRegistry older;
  for (const auto& step : serve::schema_modules().steps())
    if (!harm.older || step.name.rfind("search.", 0) != 0) older.add({step});
  EXPECT_TRUE(migrate(*db, older));
  for (int i = 0; i < kRecords; ++i) {
    const std::string id = "horse-" + std::to_string(i);
    const std::string content = "Le cheval numéro " + std::to_string(i);
    if (harm.older) {
      // As the older program wrote a record: the row, then its entry in the unicode61 index.
      std::string sql = "INSERT INTO memories(id, content, created_at) VALUES ('";
      sql += id;
      sql += "', '";
      sql += content;
      sql +=
          "', '2025'); INSERT INTO memories_fts(rowid, content, tags, project)"
          " SELECT seq, content, tags, project FROM memories WHERE id = '";
      sql += id;
      sql += "'";
      EXPECT_TRUE(db->exec(sql));
    } else {
      EXPECT_TRUE(memories::insert(*db, {.id = id, .content = content}));
    }
    ids.push_back(id);
  }
  if (harm.apply) EXPECT_TRUE(harm.apply(*db));
  if (harm.unindexed) ids.emplace_back(harm.unindexed);
  return sorted(ids);
}

const Harm kHarms[] = {
    {"older store", nullptr, true},
    {"missing", [](Db& db) { return db.exec("DROP TABLE memories_fts").has_value(); }},
    {"behind",
     [](Db& db) {
       return db
           .exec(
               "INSERT INTO memories(id, content, created_at) VALUES ('unindexed',"
               " 'Le cheval sans index', '2025')")
           .has_value();
     },
     false, "unindexed"},
    {"damaged",
     [](Db& db) {
       return db.exec("UPDATE memories_fts_data SET block = x'0102030405' WHERE id > 10")
           .has_value();
     }},
};

// Holds the rebuild after its first batch until released.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, released = false;
  RebuildOptions options() {
    return {.batch = kBatch, .after_batch = [this](int64_t) {
              std::unique_lock lock(mu);
              held = true;
              cv.notify_all();
              cv.wait(lock, [&] { return released; });
            }};
  }
  bool wait_held() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, kEventBound, [&] { return held; });
  }
  void release() {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
};

TEST(SearchRebuild, EveryMemoryIsFoundWhileItRunsAndChangesMeanwhileReachTheNewIndex) {
  for (const auto& harm : kHarms) {
    SCOPED_TRACE(harm.what);
    vorlo::testing::TempDir home;
    Ids ids = make_store(home.path(), harm);
    Gate gate;
    auto store = Store::open(home.path(), serve::schema_modules(), 1, gate.options());
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE(gate.wait_held()) << "open() returned before the rebuild ended";
    {
      auto db = (*store)->acquire().value();
      EXPECT_EQ(found(*db, "cheval"), ids) << "the records not yet copied too";
      // Changes on both sides of the rebuild's cursor, and a new record.
      ASSERT_TRUE(memories::remove(*db, "horse-0"));
      ASSERT_TRUE(memories::remove(*db, "horse-29"));
      ASSERT_TRUE(memories::upsert(*db, {.id = "horse-1", .content = "Le poney numéro 1"}));
      ASSERT_TRUE(memories::upsert(*db, {.id = "horse-28", .content = "Le poney numéro 28"}));
      ASSERT_TRUE(memories::insert(*db, {.id = "late", .content = "Les chevaux rentrent tard"}));
      EXPECT_EQ(found(*db, "rentrent"), Ids{"late"});
      EXPECT_EQ(found(*db, "poney"), (Ids{"horse-1", "horse-28"}));
    }
    gate.release();
    ASSERT_TRUE((*store)->wait_for_search_index(kEventBound));
    auto db = (*store)->acquire().value();
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [](const std::string& id) {
                               return id == "horse-0" || id == "horse-29" || id == "horse-1" ||
                                      id == "horse-28";
                             }),
              ids.end());
    ids.push_back("late");
    EXPECT_EQ(found(*db, "chevaux"), sorted(ids)) << "read through the stems once whole";
    EXPECT_EQ(found(*db, "poneys"), (Ids{"horse-1", "horse-28"}));
    EXPECT_EQ(found(*db, "cheval"), sorted(ids)) << "the new record through its stem";
    EXPECT_EQ(integrity(*db), "");
  }
}

TEST(SearchRebuild, AKillMidWayLeavesARebuildThatTheNextOpeningFinishes) {
  for (const auto& harm : kHarms) {
    SCOPED_TRACE(harm.what);
    vorlo::testing::TempDir home;
    const Ids ids = make_store(home.path(), harm);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // Tells the parent once two batches are in, then waits for its SIGKILL.
      int batches = 0;
      RebuildOptions options{.batch = kBatch, .after_batch = [&](int64_t) {
                               if (++batches < 2) return;
                               (void)!::write(ready[1], "k", 1);
                               for (;;) ::pause();
                             }};
      auto store = Store::open(home.path(), serve::schema_modules(), 1, options);
      for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    auto store = Store::open(home.path(), serve::schema_modules(), 1, {.batch = kBatch});
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->wait_for_search_index(kEventBound));
    auto db = (*store)->acquire().value();
    EXPECT_EQ(found(*db, "chevaux"), ids);
    EXPECT_EQ(integrity(*db), "");
    EXPECT_EQ(query_int(*db, "SELECT count(*) FROM search_rebuild").value_or(-1), 0);
  }
}

TEST(SearchRebuild, ASearchReadsTheIndexItsSnapshotNamesWhenARebuildEndsMeanwhile) {
  // The rebuild ends as the search reads the new index (begun on an unusable one), and, from
  // a whole index, as the search begins reading it and a new rebuild puts a stand-in there.
  struct Case {
    const char* what;
    bool under_way;      // a rebuild of a damaged index is under way when the search begins
    const char* before;  // the text of the search's statement that the other writer precedes
  };
  const Case cases[] = {
      {"a rebuild ends", true, "memories_fts_next"},
      {"a rebuild begins", false, "MATCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vorlo::testing::TempDir home;
    const Ids ids = make_store(home.path(), {"whole", nullptr});
    auto searching = Db::open(home.path() / kStoreFileName);
    auto other = Db::open(home.path() / kStoreFileName);
    ASSERT_TRUE(searching && other);
    ASSERT_TRUE(ensure_search_index(*other, kRecords));
    if (c.under_way) {
      ASSERT_TRUE(begin_search_rebuild(*other, OldIndex::kUnusable));
    }
    bool done = false;
    {
      vorlo::testing::BeforeEachStatement between(*searching, [&](std::string_view sql) {
        if (done || sql.find(c.before) == std::string_view::npos) return;
        done = true;
        if (!c.under_way) {
          EXPECT_TRUE(begin_search_rebuild(*other, OldIndex::kUnusable));
          return;
        }
        for (;;) {
          auto ended = rebuild_search_batch(*other, kRecords);
          if (!ended || *ended) return;
        }
      });
      EXPECT_EQ(found(*searching, "cheval"), ids);
    }
    EXPECT_TRUE(done) << "the search read no statement with " << c.before;
  }
}

}  // namespace
}  // namespace vorlo::store
