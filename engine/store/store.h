#pragma once
// The store shared by every engine process: one SQLite file in the data folder, opened through
// a small pool of connections so that HTTP threads read in parallel.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

inline constexpr const char* kStoreFileName = "vorlo.db";
std::filesystem::path store_file(const std::filesystem::path& data_dir);

class Store {
 public:
  // Opens the store in data_dir and applies pending schema steps.
  static Result<std::shared_ptr<Store>> open(const std::filesystem::path& data_dir,
                                             size_t pool_size = 4);

  // A connection on loan; returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(Store* owner, std::unique_ptr<Db> db) : owner_(owner), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    ~Lease();
    Db& operator*() { return *db_; }
    Db* operator->() { return db_.get(); }
    operator Db&() { return *db_; }  // NOLINT(google-explicit-constructor): a lease is its Db

   private:
    Store* owner_;
    std::unique_ptr<Db> db_;
  };
  // A connection, waiting at most `wait` for one to be returned; an error when none is.
  static constexpr std::chrono::milliseconds kAcquireWait{Db::kBusyTimeoutMs};
  Result<Lease> acquire(std::chrono::milliseconds wait = kAcquireWait);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Db>> idle_;
};

}  // namespace vorlo::store
