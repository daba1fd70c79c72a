// Stepping statements: a failure while stepping comes back as an error, never as the end of the
// rows, and a cached statement that failed is ready again on its next loan.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "serve/schema_modules.h"
#include "store/store.h"

namespace vorlo::store {
namespace {

TEST(Statements, AFailureWhileSteppingIsAnErrorNotTheEnd) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store) << store.error();
  auto db = (*store)->acquire().value();
  struct Case {
    const char* sql;
    std::optional<bool> first;  // the first next(): a row, the end, or (nothing) an error
  };
  const Case cases[] = {
      {"SELECT 1", true},
      {"SELECT 1 WHERE 0", false},
      {"SELECT json('{')", std::nullopt},  // prepared fine, fails when stepped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto st = db->prepare(c.sql);
    ASSERT_TRUE(st) << st.error();
    auto row = st->next();
    ASSERT_EQ(row.has_value(), c.first.has_value()) << (row ? "" : row.error());
    if (row) {
      EXPECT_EQ(*row, *c.first);
    }
    st->reset();
    EXPECT_EQ(st->run().has_value(), c.first.has_value());
    EXPECT_EQ(query_int(*db, c.sql).has_value(), c.first.has_value());
  }
  for (int i = 0; i < 2; ++i) {
    auto loan = db->cached("SELECT json(?1)");
    ASSERT_TRUE(loan);
    EXPECT_FALSE((*loan)->bind(1, "{").next()) << "loan " << i;
  }
  auto loan = db->cached("SELECT json(?1)");
  EXPECT_EQ((*loan)->bind(1, "[]").next().value_or(false), true) << "the failed loan was reset";
}

}  // namespace
}  // namespace vorlo::store
