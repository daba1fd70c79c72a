/*
 * Store opens a fixed number of Db connections on one file, migrating the schema and checking the
 * search index on the first one only. It keeps idle connections in a vector guarded by mu_.
 * acquire takes the last idle one, waiting on cv_, sets its cache size by warmth and lends it in a
 * Lease. The Lease's destructor pushes it back marked warm, wakes one waiter and calls the
 * on_return listener. release_idle_caches, caches_quiet_at and defer_checkpoints touch idle
 * connections only; those on loan are left as they are.
 */
#include "store/store.h"

#include <algorithm>

#include "store/migrations.h"
#include "store/search_index.h"

namespace vorlo::store {

std::filesystem::path store_file(const std::filesystem::path& data_dir) {
  return data_dir / kStoreFileName;
}

Result<std::shared_ptr<Store>> Store::open(const std::filesystem::path& data_dir,
                                           const MigrationRegistry& schema, size_t pool_size,
                                           RebuildOptions rebuild) {
  auto store = std::make_shared<Store>();
  store->file_ = store_file(data_dir);
  // A pool size of zero becomes one.
  store->pool_size_ = std::max<size_t>(pool_size, 1);
  for (size_t i = 0; i < store->pool_size_; ++i) {
    auto db = TRY(Db::open(store->file_));
    // Connections open in turn, so the later ones open on a schema already migrated.
    if (i == 0) {
      TRY(migrate(db, schema));
      TRY(ensure_search_index(db, rebuild.batch));
    }
    store->idle_.push_back({std::make_unique<Db>(std::move(db)), Clock::now(), true});
  }
  store->identity_ = identity_of(store->file_);
  // The rebuilder gets the file path, not a pooled connection.
  store->rebuilder_ = std::make_unique<SearchRebuilder>(store->file_, std::move(rebuild));
  return store;
}

Result<Store::Lease> Store::acquire(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  // The predicate form rechecks idle_ after each wakeup and fails only when `wait` runs out.
  if (!cv_.wait_for(lock, wait, [&] { return !idle_.empty(); }))
    return fail("la base est occupée : aucune connexion ne s'est libérée en " +
                std::to_string(wait.count()) + " ms");
  // Takes the most recently returned connection.
  auto db = std::move(idle_.back().db);
  const bool warm = idle_.back().warm;
  idle_.pop_back();
  lock.unlock();
  Lease lease(this, std::move(db));
  (void)lease->exec(warm ? kBurstCache : kQuietCache);  // on failure the cache stays as it was
  return lease;
}

Store::Lease::~Lease() {
  // A moved-from lease holds no connection and returns nothing.
  if (!db_) return;
  std::function<void()> listener;
  {
    std::lock_guard lock(owner_->mu_);
    owner_->idle_.push_back({std::move(db_), Clock::now(), true});
    listener = owner_->on_return_;
  }
  owner_->cv_.notify_one();
  // The listener is copied under the lock and called after it, so it can call into the Store
  // (all_returned()) without locking mu_ twice.
  if (listener) listener();
}

size_t Store::release_idle_caches(std::chrono::milliseconds quiet, Clock::time_point now) {
  // The copy syncs the disk: done on a connection taken out of the pool, so that requests
  // keep the others meanwhile; it comes back as it was, neither used nor returned.
  Idle taken;
  {
    std::lock_guard lock(mu_);
    auto quiet_one = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& i) {
      return i.warm && now - i.returned >= quiet;
    });
    // With no warm and quiet connection, nothing is done, not even the log copy.
    if (quiet_one == idle_.end()) return 0;
    taken = std::move(*quiet_one);
    idle_.erase(quiet_one);
  }
  (void)taken.db->empty_log();
  std::lock_guard lock(mu_);
  // Goes back with its old `returned` time, so the loop below can release its cache too.
  idle_.push_back(std::move(taken));
  cv_.notify_one();
  size_t released = 0;
  for (auto& idle : idle_) {
    if (!idle.warm || now - idle.returned < quiet) continue;
    sqlite3* db = idle.db->handle();
    int before = 0, after = 0, high = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &before, &high, 0);
    sqlite3_db_release_memory(db);
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &after, &high, 0);
    // Bytes counted as the drop in SQLite's cache use; a rise counts as zero.
    released += static_cast<size_t>(std::max(0, before - after));
    // A cold connection gets the quiet cache size on its next acquire, and caches_quiet_at ignores
    // it.
    idle.warm = false;
  }
  return released;
}

Result<void> Store::checkpoint_log() {
  auto db = TRY(acquire());
  // Uses a pooled connection, so it waits for one like any request.
  return db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void Store::defer_checkpoints(int pages) {
  std::lock_guard lock(mu_);
  for (auto& idle : idle_) idle.db->defer_checkpoints(pages);
}

std::optional<Store::Clock::time_point> Store::caches_quiet_at(std::chrono::milliseconds quiet) {
  std::lock_guard lock(mu_);
  std::optional<Clock::time_point> at;
  for (const auto& idle : idle_)
    if (idle.warm && (!at || idle.returned + quiet < *at)) at = idle.returned + quiet;
  return at;
}

bool Store::all_returned() {
  std::lock_guard lock(mu_);
  return idle_.size() == pool_size_;
}

void Store::on_return(std::function<void()> listener) {
  std::lock_guard lock(mu_);
  on_return_ = std::move(listener);
}

void Store::outside_work_ended() {
  std::function<void()> listener;
  {
    std::lock_guard lock(mu_);
    listener = on_return_;
  }
  if (listener) listener();
}

}  // namespace vorlo::store
