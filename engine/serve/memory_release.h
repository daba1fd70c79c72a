#pragma once
// Gives memory back to the system once the engine goes quiet: the store's page caches once no
// request has used a connection for a moment (the write-ahead log is copied into the store
// then, rather than by the request that fills it), and the freed heap after big requests (an
// export, an import, a graph), which glibc would otherwise keep at the engine's largest size.
// The heap is trimmed only once every connection is back and none has come back for `quiet`:
// a trim takes each arena's lock while it gives pages back, and the next requests fault them in
// again, so trimming between the requests of a burst slows them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "store/store.h"

namespace vorlo::serve {

struct ReleaseTiming {
  // A connection's page cache goes once the connection has been unused this long.
  std::chrono::milliseconds quiet = std::chrono::milliseconds(500);
  // The longest wait between two looks; the heap is trimmed, once per quiet time, when more than
  // `threshold` bytes of it are free and the engine holds more than `resident` bytes: below
  // that its pages are kept for the next request, which would otherwise fault them in again.
  std::chrono::milliseconds period = std::chrono::seconds(1);
  size_t threshold = 2 << 20;
  size_t resident = 12 << 20;
  // The store's write-ahead log is copied into its file at quiet times; a writer does it only
  // past this many pages (16 MiB of 4 KiB pages).
  int checkpoint_pages = 4000;
};

// The heap as the release sees it: what it measures before a trim, and the trim itself.
struct Heap {
  std::function<size_t()> free_bytes;      // free in the heap (mallinfo2)
  std::function<size_t()> resident_bytes;  // the process's resident memory (/proc/self/statm)
  std::function<void()> trim;              // gives the free heap back (malloc_trim)
  static Heap process();
};

class MemoryRelease {
 public:
  explicit MemoryRelease(store::Store* store = nullptr, ReleaseTiming timing = {},
                         Heap heap = Heap::process());
  ~MemoryRelease();
  MemoryRelease(const MemoryRelease&) = delete;
  MemoryRelease& operator=(const MemoryRelease&) = delete;

  // How many quiet times the release has weighed the heap at (trimmed or not), since it started.
  int quiet_times() const { return quiet_times_.load(); }

 private:
  void run();
  void weigh_heap();

  store::Store* store_;
  ReleaseTiming timing_;
  Heap heap_;
  std::atomic<int> quiet_times_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool woken_ = false;
  bool cache_deadline_ = false;  // the current wait ends when a cache turns quiet
  bool worked_ = true;           // a connection came back since the last trim
  std::chrono::steady_clock::time_point last_return_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

}  // namespace vorlo::serve
