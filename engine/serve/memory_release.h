#pragma once
// Gives memory back to the system once the engine goes quiet: the store's page caches once no
// request has used a connection for a moment (the write-ahead log is copied into the store
// then, rather than by the request that fills it), and the freed heap after big requests (an
// export, an import, a graph), which glibc would otherwise keep at the engine's largest size.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/store.h"

namespace vorlo::serve {

struct ReleaseTiming {
  // A connection's page cache goes once the connection has been unused this long.
  std::chrono::milliseconds quiet = std::chrono::milliseconds(500);
  // Every period, the heap is trimmed when more than `threshold` bytes of it are free.
  std::chrono::milliseconds period = std::chrono::seconds(1);
  size_t threshold = 2 << 20;
  // The store's write-ahead log is copied into its file at quiet times; a writer does it only
  // past this many pages (16 MiB of 4 KiB pages).
  int checkpoint_pages = 4000;
};

class MemoryRelease {
 public:
  explicit MemoryRelease(store::Store* store = nullptr, ReleaseTiming timing = {});
  ~MemoryRelease();
  MemoryRelease(const MemoryRelease&) = delete;
  MemoryRelease& operator=(const MemoryRelease&) = delete;

 private:
  void run();

  store::Store* store_;
  ReleaseTiming timing_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool woken_ = false;
  bool cache_deadline_ = false;  // the current wait ends when a cache turns quiet
  std::thread thread_;
};

}  // namespace vorlo::serve
