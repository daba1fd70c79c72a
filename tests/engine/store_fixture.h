#pragma once
// A test with a store of its own on a fresh data folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "serve/schema_modules.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace vorlo::testing {

class StoreTest : public ::testing::Test {
 protected:
  explicit StoreTest(size_t pool_size = 1) : pool_size_(pool_size) {}

  // Opens the store. A deriving SetUp calls it first and stops when store_ is left empty.
  void SetUp() override {
    auto s = store::Store::open(home_.path(), serve::schema_modules(), pool_size_);
    ASSERT_TRUE(s) << s.error();
    store_ = *s;
  }

  TempDir home_;
  std::shared_ptr<store::Store> store_;

 private:
  size_t pool_size_;
};

}  // namespace vorlo::testing
