// Schema steps: applied once each, in order, and a failed step leaves nothing behind.
#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"
#include "serve/schema_modules.h"
#include "store/migrations.h"
#include "store/store.h"

namespace vorlo::store {
namespace {

TEST(Schema, StepsApplyOnceInOrderAndFailuresRollBack) {
  vorlo::testing::TempDir home;
  auto db = Db::open(home.path() / "s.db");
  ASSERT_TRUE(db);
  MigrationRegistry first;
  first.add({{"a.1", "CREATE TABLE a(x); INSERT INTO a VALUES (1);"}});
  // b.1 references a(x), so it relies on a.1 having run first; the user_version of 2 checked below
  // matches the two steps.
  first.add({{"b.1", "CREATE TABLE b(y REFERENCES a(x));"}});
  ASSERT_TRUE(migrate(*db, first));
  // The rerun must not repeat a.1's INSERT, which the count of 1 in table a confirms.
  ASSERT_TRUE(migrate(*db, first)) << "a second run is a no-op";
  EXPECT_EQ(*query_int(*db, "SELECT count(*) FROM a"), 1);
  EXPECT_EQ(*query_int(*db, "PRAGMA user_version"), 2);

  MigrationRegistry later = first;
  // The ALTER succeeds, but the INSERT targets a table that does not exist, so the step fails
  // after already changing the schema.
  later.add({{"a.2", "ALTER TABLE a ADD COLUMN z; INSERT INTO nowhere VALUES (1);"}});
  auto failed = migrate(*db, later);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("a.2"), std::string::npos);
  auto state = schema_state(*db, later);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->pending, std::vector<std::string>{"a.2"});
  // prepare fails because column z was undone along with the rest of a.2.
  EXPECT_FALSE(db->prepare("SELECT z FROM a")) << "the failed step's column was rolled back";

  // An empty registry knows neither applied step, so both are reported as unknown.
  auto older = schema_state(*db, MigrationRegistry{});
  EXPECT_EQ(older->unknown.size(), 2u) << "steps applied by a newer program are reported";
}

TEST(Schema, EngineStoreHasForeignKeysAndWal) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), serve::schema_modules());
  ASSERT_TRUE(store) << store.error();
  auto db = (*store)->acquire().value();
  EXPECT_EQ(*query_int(*db, "PRAGMA foreign_keys"), 1);
  auto mode = db->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode && mode->next().value_or(false));
  EXPECT_EQ(mode->text(0), "wal");
  EXPECT_TRUE(schema_state(*db, serve::schema_modules())->pending.empty());
}

TEST(Schema, StoreFilesAreOnlyTheOwners) {
  vorlo::testing::TempDir home;
  std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
  {
    // The file starts at mode 0644, so opening the store must tighten an existing file, not only
    // create new ones as 0600.
    std::ofstream(home.path() / "vorlo.db") << "";  // a store left readable by an older version
    std::filesystem::permissions(home.path() / "vorlo.db", std::filesystem::perms(0644));
  }
  auto store = Store::open(home.path(), serve::schema_modules());
  ASSERT_TRUE(store) << store.error();
  auto db = (*store)->acquire().value();
  // A write ensures the WAL and shared-memory files exist before their permissions are read.
  ASSERT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS probe(x); INSERT INTO probe VALUES (1)"));
  for (const char* name : {"vorlo.db", "vorlo.db-wal", "vorlo.db-shm"}) {
    SCOPED_TRACE(name);
    const auto perms = std::filesystem::status(home.path() / name).permissions();
    // Masking with perms::all drops any special bits, so only the rwx bits are compared.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms(0600));
  }
}

}  // namespace
}  // namespace vorlo::store
