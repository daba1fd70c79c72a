#include "store/store.h"

#include "store/migrations.h"

namespace vorlo::store {

std::filesystem::path store_file(const std::filesystem::path& data_dir) {
  return data_dir / kStoreFileName;
}

Result<std::shared_ptr<Store>> Store::open(const std::filesystem::path& data_dir,
                                           size_t pool_size) {
  auto store = std::make_shared<Store>();
  store->file_ = store_file(data_dir);
  for (size_t i = 0; i < std::max<size_t>(pool_size, 1); ++i) {
    auto db = TRY(Db::open(store->file_));
    if (i == 0) TRY(migrate(db, schema_registry()));
    store->idle_.push_back(std::make_unique<Db>(std::move(db)));
  }
  return store;
}

Result<Store::Lease> Store::acquire(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, wait, [&] { return !idle_.empty(); }))
    return fw::fail("la base est occupée : aucune connexion ne s'est libérée en " +
                    std::to_string(wait.count()) + " ms");
  auto db = std::move(idle_.back());
  idle_.pop_back();
  return Lease(this, std::move(db));
}

Store::Lease::~Lease() {
  if (!db_) return;
  std::lock_guard lock(owner_->mu_);
  owner_->idle_.push_back(std::move(db_));
  owner_->cv_.notify_one();
}

}  // namespace vorlo::store
