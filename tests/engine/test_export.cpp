// The export document read part by part: the same JSON as the whole document, filters, and a
// reader that goes away before the end.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "memory/transfer.h"
#include "store/store.h"
#include "store_fixture.h"

namespace vorlo::memory {
namespace {

using nlohmann::json;

// The fixture store holds 200 memories. Every tenth is archived, and the archived ones all have an
// even i. Odd i goes to Atlas, so the queries give 180 unarchived, 200 in all, and 100 in Atlas
// with none of them archived.
class Export : public vorlo::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (!store_) return;
    auto db = store_->acquire().value();
    for (int i = 0; i < 200; ++i) {
      store::Memory m;
      m.id = "m" + std::to_string(i);
      // 1000 repeated letters plus quotes and accented text make each record large and in need of
      // escaping, so the document spans several pieces and escaping is exercised.
      m.content = std::string(1000, static_cast<char>('a' + i % 26)) + " « é » \"quoted\"";
      m.project = i % 2 ? "Atlas" : "";
      m.tags = {"t" + std::to_string(i % 3)};
      m.archived = i % 10 == 0;
      // Seconds run over 10..59, so several memories share a date and the order must still match
      // the list's.
      m.created_at = "2025-01-01T00:00:" + std::to_string(10 + i % 50) + ".000Z";
      ASSERT_TRUE(store::memories::insert(*db, m));
    }
  }

  // Drains one cursor into its pieces. next() returns true while more follow, and the piece from
  // the final call is kept too, since it is pushed before the loop tests more. An error ends the
  // loop.
  std::vector<std::string> pieces(const ExportQuery& q) {
    auto db = store_->acquire().value();
    auto cursor = ExportCursor::open(*db, q);
    EXPECT_TRUE(cursor) << cursor.error();
    std::vector<std::string> out;
    for (bool more = true; cursor && more;) {
      std::string part;
      auto r = (*cursor)->next(part);
      EXPECT_TRUE(r) << r.error();
      more = r && *r;
      out.push_back(std::move(part));
    }
    return out;
  }
};

TEST_F(Export, PiecesMakeTheWholeDocument) {
  struct Case {
    ExportQuery query;
    size_t count;
  };
  const Case cases[] = {{{false, ""}, 180}, {{true, ""}, 200}, {{false, "Atlas"}, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    auto parts = pieces(c.query);
    std::string text;
    for (const auto& p : parts) text += p;
    auto doc = json::parse(text);
    // Parsed and dumped again, the document must equal the joined bytes, so the pieces write
    // exactly what dump() would, spacing and escapes included.
    EXPECT_EQ(text, doc.dump()) << "the bytes of the document written whole";
    EXPECT_EQ(doc["count"], c.count);
    EXPECT_EQ(doc["format"], kExportFormat);
    EXPECT_EQ(doc["version"], kExportVersion);
    ASSERT_EQ(doc["memories"].size(), c.count);

    auto db = store_->acquire().value();
    // The list with no real limit and the same filters gives the expected records in order. Each
    // exported record must be that memory's JSON plus its archived flag.
    auto listed = store::memories::list(
        *db, {std::numeric_limits<int>::max(), c.query.project, c.query.include_archived});
    ASSERT_TRUE(listed);
    for (size_t i = 0; i < c.count; ++i) {
      auto expected = store::to_json((*listed)[i]);
      expected["archived"] = (*listed)[i].archived;
      EXPECT_EQ(doc["memories"][i], expected);
    }
  }
  // 200 records of over 1000 bytes each are expected to come in more than two pieces.
  EXPECT_GT(pieces({true, ""}).size(), 2u) << "a large document comes in several pieces";
}

// A sort would hold every record of the store (in memory or in a file): each variant reads
// its records in the order of an index.
TEST_F(Export, RecordsComeInTheOrderOfAnIndexWithoutASort) {
  auto db = store_->acquire().value();
  for (bool archived : {false, true}) {
    for (bool one_project : {false, true}) {
      SCOPED_TRACE(std::string(archived ? "with the archived" : "") +
                   (one_project ? ", one project" : ""));
      // Each row of an EXPLAIN QUERY PLAN holds its detail text in column 3. SQLite reports a sort
      // it must perform as a TEMP B-TREE step, so its absence means an index gives the order.
      auto plan =
          db->prepare("EXPLAIN QUERY PLAN " + store::memories::export_sql(one_project, archived));
      ASSERT_TRUE(plan) << plan.error();
      std::string steps;
      while (plan->next().value_or(false)) steps += plan->text(3) + "\n";
      EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
    }
  }
}

// The cursor is dropped after a single piece. The connection must then be back in autocommit,
// meaning the snapshot's read transaction ended with the cursor.
TEST_F(Export, AReaderThatGoesAwayEndsTheSnapshot) {
  auto db = store_->acquire().value();
  {
    auto cursor = ExportCursor::open(*db, {true, ""});
    ASSERT_TRUE(cursor);
    std::string part;
    ASSERT_TRUE((*cursor)->next(part).value());
  }
  EXPECT_NE(sqlite3_get_autocommit(db->handle()), 0) << "no transaction is left open";
}

}  // namespace
}  // namespace vorlo::memory
