#include "serve/memory_release.h"

#include <malloc.h>

namespace vorlo::serve {

MemoryRelease::MemoryRelease(store::Store* store, ReleaseTiming timing)
    : store_(store), timing_(timing) {
  if (store_) {
    store_->defer_checkpoints(timing_.checkpoint_pages);
    // A connection back in the pool starts a quiet period: wake up for it unless a wait for an
    // earlier one is under way (that wait looks again when it ends).
    store_->on_return([this] {
      std::lock_guard lock(mu_);
      if (cache_deadline_) return;
      woken_ = true;
      cv_.notify_all();
    });
  }
  thread_ = std::thread([this] { run(); });
}

MemoryRelease::~MemoryRelease() {
  if (store_) store_->on_return(nullptr);
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void MemoryRelease::run() {
  using Clock = store::Store::Clock;
  std::unique_lock lock(mu_);
  while (!stop_) {
    auto until = Clock::now() + timing_.period;
    auto quiet_at = store_ ? store_->caches_quiet_at(timing_.quiet) : std::nullopt;
    cache_deadline_ = quiet_at && *quiet_at < until;
    if (cache_deadline_) until = *quiet_at;
    cv_.wait_until(lock, until, [this] { return stop_ || woken_; });
    if (stop_) break;
    bool woken = std::exchange(woken_, false);
    cache_deadline_ = false;
    if (woken) continue;  // a connection came back: wait for its quiet period
    lock.unlock();
    bool released = store_ && store_->release_idle_caches(timing_.quiet) > 0;
    if (released || ::mallinfo2().fordblks > timing_.threshold) ::malloc_trim(0);
    lock.lock();
  }
}

}  // namespace vorlo::serve
