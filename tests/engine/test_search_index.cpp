// The full-text index follows the records by itself: an older store's index is rebuilt on
// upgrade, and an index that is missing, behind the records or damaged is rebuilt from them.
#include <gtest/gtest.h>

#include <functional>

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

std::vector<std::string> found(Store& store, const std::string& text) {
  auto db = store.acquire().value();
  auto r = memories::search(*db, {.text = text, .project = "", .limit = 8});
  EXPECT_TRUE(r) << r.error();
  std::vector<std::string> ids;
  if (r)
    for (const auto& m : *r) ids.push_back(m.id);
  return ids;
}

TEST(SearchIndex, AnOlderStoreIsReindexedWithTheFormsOfItsWords) {
  vorlo::testing::TempDir home;
  {
    auto db = Db::open(home.path() / kStoreFileName);
    ASSERT_TRUE(db);
    MigrationRegistry older;
    for (const auto& step : serve::schema_modules().steps())
      if (step.name.rfind("search.", 0) != 0) older.add({step});
    ASSERT_TRUE(migrate(*db, older));
    // As the older program wrote a record: the row, then its entry in the unicode61 index.
    ASSERT_TRUE(
        db->exec("INSERT INTO memories(id, content, created_at) VALUES ('horse', 'Le cheval de "
                 "Julie', '2025');"
                 "INSERT INTO memories_fts(rowid, content, tags, project)"
                 " SELECT seq, content, tags, project FROM memories"));
  }
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(found(**store, "chevaux"), std::vector<std::string>{"horse"});
  EXPECT_EQ(found(**store, "juile"), std::vector<std::string>{"horse"}) << "the vocabulary too";
}

TEST(SearchIndex, AnIndexMissingBehindOrDamagedIsRebuilt) {
  struct Case {
    const char* what;
    std::function<bool(Db&)> harm;
  };
  const Case cases[] = {
      {"missing", [](Db& db) { return db.exec("DROP TABLE memories_fts").has_value(); }},
      {"behind",
       [](Db& db) {
         return db
             .exec(
                 "INSERT INTO memories(id, content, created_at) VALUES"
                 " ('late', 'Les chevaux rentrent tard', '2025')")
             .has_value();
       }},
      {"damaged",
       [](Db& db) {
         return db.exec("UPDATE memories_fts_data SET block = x'0102030405' WHERE id > 10")
             .has_value();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vorlo::testing::TempDir home;
    {
      auto store = Store::open(home.path(), serve::schema_modules(), 1);
      ASSERT_TRUE(store);
      auto db = (*store)->acquire().value();
      for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(memories::insert(*db, {.content = "Le cheval numéro " + std::to_string(i)}));
      ASSERT_TRUE(c.harm(*db));
    }
    auto store = Store::open(home.path(), serve::schema_modules(), 1);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(found(**store, "chevaux numero").size(), 8u);
    if (std::string(c.what) == "behind") {
      EXPECT_EQ(found(**store, "rentrent tard"), std::vector<std::string>{"late"});
    }
  }
}

TEST(SearchIndex, AWholeIndexIsLeftAsItIsWhateverItsNumberOfRecords) {
  // The index's count of records is a varint: from 128 on, its bytes are not UTF-8; an empty
  // index holds no count at all.
  for (int records : {0, 1, 200, 16500}) {
    SCOPED_TRACE(records);
    vorlo::testing::TempDir home;
    auto store = Store::open(home.path(), serve::schema_modules(), 1);
    ASSERT_TRUE(store);
    auto db = (*store)->acquire().value();
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      for (int i = 0; i < records; ++i)
        TRY(memories::insert(*db, {.content = "Le cheval numéro " + std::to_string(i)}));
      return {};
    }));
    // A batch of 0: a rebuild begun here would be left under way; one that ends at once would
    // still have changed the schema.
    const int64_t schema_before = query_int(*db, "PRAGMA schema_version").value();
    ASSERT_TRUE(ensure_search_index(*db, 0));
    EXPECT_FALSE(search_rebuild_state(*db).value());
    EXPECT_EQ(query_int(*db, "PRAGMA schema_version").value(), schema_before);
  }
}

TEST(SearchIndex, AHealthyIndexIsKeptWhileAnotherConnectionWrites) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store);
  {
    auto db = (*store)->acquire().value();
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(memories::insert(*db, {.content = "Le cheval numéro " + std::to_string(i)}));
  }
  auto checking = Db::open(home.path() / kStoreFileName);
  auto writer = Db::open(home.path() / kStoreFileName);
  ASSERT_TRUE(checking && writer);
  int writes = 0;
  {
    vorlo::testing::BeforeEachStatement between(*checking, [&](std::string_view) {
      if (memories::insert(*writer,
                           {.content = "Écrit entre deux lectures " + std::to_string(writes)}))
        ++writes;
    });
    // A batch of 0: a rebuild begun here stays under way, to be seen below.
    ASSERT_TRUE(ensure_search_index(*checking, 0));
  }
  EXPECT_GT(writes, 0);
  EXPECT_FALSE(search_rebuild_state(*checking).value()) << "a healthy index was judged damaged";
}

}  // namespace
}  // namespace vorlo::store
