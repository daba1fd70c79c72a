// The store's write-ahead log stays within its bound during a long import beside a reader that is
// always at work, and is emptied once the store is quiet.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "memory/transfer.h"
#include "store/db.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

using namespace std::chrono_literals;

constexpr int kCheckpointPages = 100;  // a bound of 4 × 100 pages: 1.6 MB
constexpr uintmax_t kBound = uintmax_t{Db::kLogBoundTimes} * kCheckpointPages * 4096;

class StoreLog : public vorlo::testing::StoreTest {
 protected:
  StoreLog() : StoreTest(1) {}
  uintmax_t log_size() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(store_->file().string() + "-wal", ec);
    return ec ? 0 : size;
  }
};

nlohmann::json items(int count) {
  nlohmann::json data = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    data.push_back({{"content", "Note numéro " + std::to_string(i) +
                                    " sur le chantier de la grange, la réunion du jeudi " +
                                    std::to_string(i % 97) + " avec Paul"},
                    {"project", "chantier-" + std::to_string(i % 20)}});
  return data;
}

TEST_F(StoreLog, StaysWithinItsBoundDuringAnImportBesideAReaderAlwaysAtWork) {
  store_->defer_checkpoints(kCheckpointPages);
  // Connections of their own that read the newest records again and again, as the upkeep's
  // weaving does while memories arrive: one of their reads is nearly always under way.
  std::atomic<bool> stop = false;
  std::atomic<int> reads = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    auto reader_db = Db::open(store_->file());
    ASSERT_TRUE(reader_db) << reader_db.error();
    readers.emplace_back([&, db = std::make_shared<Db>(std::move(*reader_db))] {
      while (!stop) {
        auto r = query_int(*db,
                           "SELECT count(*) FROM (SELECT content FROM memories ORDER BY seq DESC"
                           " LIMIT 500)");
        ASSERT_TRUE(r) << r.error();
        ++reads;
      }
    });
  }
  while (reads == 0) std::this_thread::yield();
  auto db = store_->acquire();
  ASSERT_TRUE(db) << db.error();
  auto counts = memory::import_memories(**db, items(20000), false);
  stop = true;
  for (auto& r : readers) r.join();
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->imported, 20000);
  // After each batch the importer empties a log past the bound; one it could not empty (a
  // reader held it past the wait) is emptied after the next.
  EXPECT_LE(log_size(), 2 * kBound)
      << "log of " << log_size() << " bytes after " << reads << " reads";
}

TEST_F(StoreLog, IsEmptiedAtAQuietTime) {
  {
    auto db = store_->acquire();
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(memory::import_memories(**db, items(500), false));
  }
  ASSERT_GT(log_size(), 0U);
  store_->release_idle_caches(0ms);
  EXPECT_EQ(log_size(), 0U);
}

}  // namespace
}  // namespace vorlo::store
