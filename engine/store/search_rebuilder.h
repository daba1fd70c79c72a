#pragma once
// The thread of a store that carries a rebuild of the full-text index (store/search_rebuild.h)
// to its end, batch after batch, with a connection of its own: the store answers meanwhile.
// Several processes on one store share the work, each batch being its own transaction.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace vorlo::store {

struct RebuildOptions {
  int batch = 500;  // records copied per transaction: a write waits for one batch at most
  // Called after each batch with the cursor reached (tests hold the rebuild mid-way).
  std::function<void(int64_t cursor)> after_batch;
};

// Wakes every rebuilder of the process: a rebuild has begun (e.g. a search met a damaged index).
void signal_search_rebuild();
// Wakes the rebuilders of the process that sleep with no rebuild to do: one is under way, maybe
// begun by another process (which may have ended since). Those between two batches go on as
// they were.
void nudge_search_rebuilders();

class SearchRebuilder {
 public:
  SearchRebuilder(std::filesystem::path file, RebuildOptions options);
  ~SearchRebuilder();  // after the batch under way
  SearchRebuilder(const SearchRebuilder&) = delete;
  SearchRebuilder& operator=(const SearchRebuilder&) = delete;

  // Waits at most `wait` until no rebuild is left; true when none is.
  bool wait_until_whole(std::chrono::milliseconds wait);

 private:
  void run();

  std::filesystem::path file_;
  RebuildOptions options_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool whole_ = false;
  bool stop_ = false;  // guarded by the lock of signal_search_rebuild()
  std::thread thread_;
};

}  // namespace vorlo::store
