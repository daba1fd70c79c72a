// The pool of store connections: a lease comes back to the pool, a wait for one is bounded, and
// the page caches of connections left unused are given back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine_fixture.h"
#include "serve/memory_release.h"
#include "serve/schema_modules.h"
#include "store/store.h"
#include "support/wait_until.h"

namespace vorlo::store {
namespace {

using namespace std::chrono_literals;

TEST(StorePool, WaitForAConnectionIsBoundedAndSaysWhy) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store) << store.error();
  {
    auto held = (*store)->acquire();
    ASSERT_TRUE(held);
    auto refused = (*store)->acquire(std::chrono::milliseconds(1));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("la base est occupée"), std::string::npos) << refused.error();
  }
  auto again = (*store)->acquire(std::chrono::milliseconds(1));
  ASSERT_TRUE(again) << "the lease went back to the pool";
  EXPECT_TRUE(query_int(*again, "SELECT 1"));
}

int cache_used(Db& db) {
  int used = 0, high = 0;
  sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &high, 0);
  return used;
}

// A store with a table of about 2 MB, so that reading it fills a connection's page cache.
class WarmCaches : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::open(home.path(), serve::schema_modules(), 2);
    ASSERT_TRUE(opened) << opened.error();
    store = *opened;
    auto db = store->acquire();
    ASSERT_TRUE(db);
    ASSERT_TRUE(
        (*db)->exec("CREATE TABLE filler(x BLOB);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 4000) INSERT INTO filler SELECT randomblob(500) FROM n"));
  }
  // Reads the whole table on `db`: its cache then holds most of it.
  static void warm(Db& db) { ASSERT_GT(*query_int(db, "SELECT sum(length(x)) FROM filler"), 0); }

  vorlo::testing::TempDir home;
  std::shared_ptr<Store> store;
};

TEST_F(WarmCaches, OnlyConnectionsQuietLongEnoughAndBackInThePoolAreCleared) {
  constexpr auto kQuiet = 1h;  // far beyond any pause of a loaded machine between two lines
  {
    auto db = store->acquire();
    warm(*db);
    EXPECT_GT(cache_used(*db), 1 << 20);
  }
  const auto returned = Store::Clock::now();
  EXPECT_EQ(store->release_idle_caches(kQuiet, returned + kQuiet - 1min), 0u) << "not quiet yet";
  ASSERT_TRUE(store->caches_quiet_at(kQuiet));
  EXPECT_LE(*store->caches_quiet_at(kQuiet), returned + kQuiet);

  auto lent = store->acquire();  // the warm one: the pool lends the last returned first
  EXPECT_GT(cache_used(*lent), 1 << 20);
  EXPECT_LT(store->release_idle_caches(kQuiet, returned + kQuiet), size_t{1} << 20)
      << "the other connection held little; the lent one is never touched";
  EXPECT_GT(cache_used(*lent), 1 << 20) << "a connection on loan keeps its cache";
  { auto done = std::move(lent); }

  EXPECT_GT(store->release_idle_caches(kQuiet, Store::Clock::now() + kQuiet), size_t{1} << 20);
  EXPECT_FALSE(store->caches_quiet_at(kQuiet)) << "nothing left to give back";
  EXPECT_EQ(store->release_idle_caches(kQuiet, Store::Clock::now() + kQuiet), 0u);
  auto db = store->acquire();
  EXPECT_LT(cache_used(*db), 64 << 10);
  EXPECT_EQ(*query_int(*db, "SELECT count(*) FROM filler"), 4000) << "the data is still there";
}

TEST_F(WarmCaches, TheEngineGivesThemBackOnceTheStoreGoesQuiet) {
  // Only the return of a connection can start the release here: the periodic pass never comes.
  store->release_idle_caches(0ms);
  const auto before = sqlite3_memory_used();
  serve::ReleaseTiming timing{.quiet = 20ms, .period = 1h};
  serve::MemoryRelease release(store.get(), timing);
  sqlite3_int64 warmed = 0;
  {
    auto db = store->acquire();
    warm(*db);
    warmed = sqlite3_memory_used();  // measured on loan: nothing can be given back yet
  }
  ASSERT_GT(warmed - before, 1 << 20);
  EXPECT_TRUE(vorlo::testing::wait_until([&] {
    return sqlite3_memory_used() < before + (warmed - before) / 4;
  })) << sqlite3_memory_used() - before
      << " bytes still held";
}

TEST_F(WarmCaches, TheWriteAheadLogIsCopiedIntoTheStoreOnceQuietNotByTheWriter) {
  store->release_idle_caches(0ms);  // the set-up's writes copied, nothing left to do
  const auto file = store_file(home.path());
  std::error_code ec;
  const auto size_before = std::filesystem::file_size(file, ec);
  serve::ReleaseTiming timing{.quiet = 20ms, .period = 1h};
  serve::MemoryRelease release(store.get(), timing);
  {
    auto db = store->acquire();
    // About 1,500 pages: more than a writer copies by itself by default, fewer than deferred.
    ASSERT_TRUE(
        (*db)->exec("CREATE TABLE more(x BLOB);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 1500) INSERT INTO more SELECT randomblob(3000) FROM n"));
    EXPECT_EQ(std::filesystem::file_size(file, ec), size_before) << "the writer copied the log";
  }
  EXPECT_TRUE(vorlo::testing::wait_until(
      [&] { return std::filesystem::file_size(file, ec) > size_before + (4 << 20); }));
}

// A heap that reports `free` bytes free in a process of `resident` bytes, whatever the allocator
// (a sanitizer's keeps its own books), and counts the trims asked of it.
struct FakeHeap {
  size_t free = size_t{64} << 20;
  size_t resident = size_t{256} << 20;
  std::function<void()> on_trim = [] {};
  std::atomic<int> trims{0};

  serve::Heap heap() {
    return {.free_bytes = [this] { return free; },
            .resident_bytes = [this] { return resident; },
            .trim =
                [this] {
                  on_trim();
                  ++trims;
                }};
  }
};

constexpr serve::ReleaseTiming kQuickQuiet{.quiet = 20ms, .period = 1h};

TEST_F(WarmCaches, TheHeapIsTrimmedOnlyOnceEveryConnectionIsBackAndQuiet) {
  store->release_idle_caches(0ms);
  std::mutex mu;
  std::vector<bool> all_back;  // at each trim
  FakeHeap heap{.on_trim = [&] {
    std::lock_guard lock(mu);
    all_back.push_back(store->all_returned());
  }};
  serve::MemoryRelease release(store.get(), kQuickQuiet, heap.heap());
  {
    auto long_request = store->acquire();
    {
      auto db = store->acquire();
      warm(*db);
    }
    // The other connection's cache goes once it is quiet; a request is still running.
    ASSERT_TRUE(
        vorlo::testing::wait_until([&] { return !store->caches_quiet_at(kQuickQuiet.quiet); }));
  }
  ASSERT_TRUE(vorlo::testing::wait_until([&] { return heap.trims.load() > 0; }));
  std::lock_guard lock(mu);
  EXPECT_EQ(std::count(all_back.begin(), all_back.end(), false), 0)
      << "trimmed while a request ran";
}

TEST_F(WarmCaches, WhatWorkOutsideThePoolFreedIsTrimmedOnceItEnds) {
  FakeHeap heap;
  serve::MemoryRelease release(store.get(), kQuickQuiet, heap.heap());
  {
    auto db = store->acquire();
    warm(*db);
  }
  ASSERT_TRUE(vorlo::testing::wait_until([&] { return heap.trims.load() > 0; }));
  const int before = heap.trims.load();
  // An export reads on a connection outside the pool and frees what it held when it ends.
  store->outside_work_ended();
  EXPECT_TRUE(vorlo::testing::wait_until([&] { return heap.trims.load() > before; }))
      << "what the export freed stays in the heap";
}

TEST_F(WarmCaches, AQuietTimeTrimsOnlyAHeapWithMuchFreeInALargeProcess) {
  struct Case {
    const char* name;
    size_t free, resident;
    bool trimmed;
  };
  for (auto [name, free, resident, trimmed] : {
           Case{"much free in a large process", kQuickQuiet.threshold + 1, kQuickQuiet.resident + 1,
                true},
           Case{"little free", kQuickQuiet.threshold, size_t{1} << 30, false},
           Case{"a small process", size_t{1} << 30, kQuickQuiet.resident, false},
       }) {
    SCOPED_TRACE(name);
    FakeHeap heap{.free = free, .resident = resident};
    serve::MemoryRelease release(store.get(), kQuickQuiet, heap.heap());
    { auto db = store->acquire(); }
    ASSERT_TRUE(vorlo::testing::wait_until([&] { return release.quiet_times() > 0; }));
    EXPECT_EQ(heap.trims.load() > 0, trimmed);
  }
}

}  // namespace
}  // namespace vorlo::store
