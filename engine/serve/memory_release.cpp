#include "serve/memory_release.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace vorlo::serve {
namespace {

// The process's resident memory (/proc/self/statm: size, then resident, in pages).
size_t process_resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0, pages = 0;
  statm >> size >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

Heap Heap::process() {
  return {.free_bytes = [] { return ::mallinfo2().fordblks; },
          .resident_bytes = process_resident_bytes,
          .trim = [] { ::malloc_trim(0); }};
}

MemoryRelease::MemoryRelease(store::Store* store, ReleaseTiming timing, Heap heap)
    : store_(store), timing_(timing), heap_(std::move(heap)) {
  if (store_) {
    store_->defer_checkpoints(timing_.checkpoint_pages);
    // A connection back in the pool starts a quiet period: wake up for it unless a wait for an
    // earlier one is under way (that wait looks again when it ends).
    store_->on_return([this] {
      std::lock_guard lock(mu_);
      last_return_ = store::Store::Clock::now();
      worked_ = true;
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
    // Once quiet, the heap; while a connection is still on loan, its return wakes the loop.
    if (auto at = last_return_ + timing_.quiet; worked_ && at > Clock::now())
      until = std::min(until, at);
    cv_.wait_until(lock, until, [this] { return stop_ || woken_; });
    if (stop_) break;
    bool woken = std::exchange(woken_, false);
    cache_deadline_ = false;
    if (woken) continue;  // a connection came back: wait for its quiet period
    lock.unlock();
    if (store_) store_->release_idle_caches(timing_.quiet);
    bool idle = !store_ || store_->all_returned();
    lock.lock();
    if (!worked_ || !idle || Clock::now() - last_return_ < timing_.quiet) continue;
    worked_ = false;
    lock.unlock();
    weigh_heap();
    lock.lock();
  }
}

void MemoryRelease::weigh_heap() {
  if (heap_.free_bytes() > timing_.threshold && heap_.resident_bytes() > timing_.resident)
    heap_.trim();
  ++quiet_times_;
}

}  // namespace vorlo::serve
