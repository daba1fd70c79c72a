// Tags that are not UTF-8 text are refused with an error, and nothing is written.
#include <gtest/gtest.h>

#include "store/memories.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

class MemoryTags : public vorlo::testing::StoreTest {};

TEST_F(MemoryTags, TagsThatAreNotUtf8AreRefusedWithAnError) {
  auto db = store_->acquire().value();
  for (const char* tag : {"\xFF", "caf\xC3", "\xED\xA0\x80"}) {
    SCOPED_TRACE(tag);
    auto inserted = memories::insert(*db, {.content = "Une note étiquetée", .tags = {"ok", tag}});
    ASSERT_FALSE(inserted);
    EXPECT_NE(inserted.error().find("UTF-8"), std::string::npos) << inserted.error();
    auto upserted = memories::upsert(*db, {.id = "n", .content = "Une note", .tags = {tag}});
    EXPECT_FALSE(upserted);
  }
  EXPECT_EQ(query_int(*db, "SELECT count(*) FROM memories").value(), 0);
}

}  // namespace
}  // namespace vorlo::store
