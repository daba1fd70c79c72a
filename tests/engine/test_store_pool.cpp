// The pool of store connections: a lease comes back to the pool, and a wait for one is bounded.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "store/store.h"

namespace vorlo::store {
namespace {

TEST(StorePool, WaitForAConnectionIsBoundedAndSaysWhy) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), 1);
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

}  // namespace
}  // namespace vorlo::store
