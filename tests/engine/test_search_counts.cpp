// The weights of a search follow the store: the counts kept of its words are dropped by a write
// of another connection, by one of its own, and by a rolled-back write; on a store of 100
// records or more they stand through a few writes, one in 100 records at most.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "store/memories.h"
#include "store/search_memories.h"
#include "store/store.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

// "ambre" and "basalte" are never in the same record, so the first found for both holds the
// rarer of the two (equal scores go newest first).
class SearchCounts : public vorlo::testing::StoreTest {
 protected:
  SearchCounts() : StoreTest(2) {}
  void SetUp() override {
    StoreTest::SetUp();
    if (!store_) return;
    auto db = store_->acquire().value();
    add(*db, "ambre", 1);
    add(*db, "basalte", 3);
  }

  void add(Db& db, const std::string& word, int records) {
    for (int i = 0; i < records; ++i) {
      Memory m;
      m.content = "Un bloc de " + word + " numéro " + std::to_string(next_++);
      m.id = word + "-" + std::to_string(next_);
      ASSERT_TRUE(memories::insert(db, m));
    }
  }

  // The word of the first record found for both words.
  static std::string rarer(Db& db) {
    auto r = memories::search(db, {.text = "ambre basalte", .project = "", .limit = 8});
    EXPECT_TRUE(r) << r.error();
    if (!r || r->empty()) return "";
    return r->front().id.substr(0, r->front().id.find('-'));
  }

  int next_ = 0;
};

TEST_F(SearchCounts, FollowWritesOfAnotherConnectionAndOfItsOwn) {
  auto reader = store_->acquire().value();
  auto writer = store_->acquire().value();
  ASSERT_EQ(rarer(*reader), "ambre");
  add(*writer, "ambre", 5);
  EXPECT_EQ(rarer(*reader), "basalte") << "another connection's write";
  add(*reader, "basalte", 6);
  EXPECT_EQ(rarer(*reader), "ambre") << "the connection's own write";
  for (const char* id : {"basalte-2", "basalte-3", "basalte-4", "basalte-10"})
    ASSERT_TRUE(memories::remove(*writer, id));
  EXPECT_EQ(rarer(*reader), "basalte") << "deletions";
}

TEST_F(SearchCounts, ARolledBackWriteLeavesNoCountBehind) {
  auto db = store_->acquire().value();
  ASSERT_EQ(rarer(*db), "ambre");
  auto r = db->write([&]() -> Result<void> {
    add(*db, "ambre", 5);
    EXPECT_EQ(rarer(*db), "basalte") << "the transaction's own records count inside it";
    return fail("rolled back");
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(rarer(*db), "ambre");
}

TEST_F(SearchCounts, StandThroughAFewWritesOfALargeStore) {
  auto db = store_->acquire().value();
  ASSERT_TRUE(db->write([&]() -> Result<void> {
    for (int i = 0; i < 996; ++i)
      TRY(memories::insert(*db, {.content = "Un galet numéro " + std::to_string(i)}));
    return {};
  }));
  ASSERT_EQ(rarer(*db), "ambre");
  add(*db, "ambre", 4);  // 5 changes of 1,000 records: the counts stand
  EXPECT_EQ(rarer(*db), "ambre") << "ambre counted once, basalte three times";
  add(*db, "ambre", 2);
  EXPECT_EQ(rarer(*db), "basalte") << "counted again";
}

}  // namespace
}  // namespace vorlo::store
