#pragma once
// The store shared by every engine process: one SQLite file in the data folder, opened through
// a small pool of connections so that HTTP threads read in parallel.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "store/db.h"
#include "store/migrations.h"
#include "store/search_rebuilder.h"

namespace vorlo::store {

inline constexpr const char* kStoreFileName = "vorlo.db";
std::filesystem::path store_file(const std::filesystem::path& data_dir);

class Store {
 public:
  // Opens the store in data_dir and applies the pending steps of `schema` (the modules' tables,
  // listed by the caller). A rebuild of the full-text index longer than one batch goes on after
  // open() returns, on the store's rebuilder.
  static Result<std::shared_ptr<Store>> open(const std::filesystem::path& data_dir,
                                             const MigrationRegistry& schema, size_t pool_size = 4,
                                             RebuildOptions rebuild = {});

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
  // A connection, waiting at most `wait` for one to be returned; an error when none is. One used
  // since its cache was last given back gets a page cache that holds what a large read touches
  // (a graph of 1,000 memories spread over the file is about 1,000 pages), so that the requests
  // of a burst find their pages there; one given back starts again with SQLite's default, so
  // that the first request after a quiet time fills no more memory than it needs.
  static constexpr const char* kBurstCache = "PRAGMA cache_size=-8192";
  static constexpr const char* kQuietCache = "PRAGMA cache_size=-2000";
  static constexpr std::chrono::milliseconds kAcquireWait{Db::kBusyTimeoutMs};
  Result<Lease> acquire(std::chrono::milliseconds wait = kAcquireWait);

  const std::filesystem::path& file() const { return file_; }
  // Whether the file opened is still the one at its path (false once its folder is removed).
  bool in_place() const { return still_at_path(file_, identity_); }
  // Copies the write-ahead log into the store file and empties it (when no reader holds it).
  Result<void> checkpoint_log();

  using Clock = std::chrono::steady_clock;
  // Gives back the page caches of the connections in the pool that nobody has used for `quiet`
  // (a lent connection is left alone), after copying the write-ahead log into the store file
  // and emptying it (Db::empty_log()); returns the bytes given back.
  size_t release_idle_caches(std::chrono::milliseconds quiet, Clock::time_point now = Clock::now());
  // Writers leave the copy of the write-ahead log to release_idle_caches() until it holds this
  // many pages, so that a write does not wait for the copy and its disk syncs.
  void defer_checkpoints(int pages);
  // When the caches that are still held will have been quiet for `quiet`; none when none is held.
  std::optional<Clock::time_point> caches_quiet_at(std::chrono::milliseconds quiet);
  // True when no connection is on loan.
  bool all_returned();
  // Waits at most `wait` until the full-text index holds every record; true when it does.
  bool wait_for_search_index(std::chrono::milliseconds wait) {
    return rebuilder_->wait_until_whole(wait);
  }
  // Called (without the pool's lock) each time a connection comes back to the pool, and when work
  // done outside the pool ends (outside_work_ended()).
  void on_return(std::function<void()> listener);
  // Work on a connection of its own (an export) has ended and freed what it held: for the
  // listener, as a connection back in the pool.
  void outside_work_ended();

 private:
  struct Idle {
    std::unique_ptr<Db> db;
    Clock::time_point returned;
    bool warm = false;  // used since its cache was last given back
  };
  std::filesystem::path file_;
  std::optional<FileIdentity> identity_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Idle> idle_;
  size_t pool_size_ = 0;
  std::function<void()> on_return_;
  std::unique_ptr<SearchRebuilder> rebuilder_;  // last: stops before the pool goes
};

}  // namespace vorlo::store
