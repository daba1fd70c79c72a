#include "store/search_rebuilder.h"

#include <optional>

#include "core/log.h"
#include "store/db.h"
#include "store/search_rebuild.h"

namespace vorlo::store {
namespace {

// After a failed batch (the store busy past its time-out, a full disk), the next try.
constexpr std::chrono::seconds kRetryAfter{5};
// With no rebuild to do, the thread sleeps until signal_search_rebuild() or
// nudge_search_rebuilders().
constexpr std::chrono::hours kIdle{24};

// Signals and stops of every rebuilder of the process share one lock.
std::mutex signal_mu;
std::condition_variable signal_cv;
uint64_t signals = 0;
uint64_t nudges = 0;

}  // namespace

void signal_search_rebuild() {
  {
    std::lock_guard lock(signal_mu);
    ++signals;
  }
  signal_cv.notify_all();
}

void nudge_search_rebuilders() {
  {
    std::lock_guard lock(signal_mu);
    ++nudges;
  }
  signal_cv.notify_all();
}

SearchRebuilder::SearchRebuilder(std::filesystem::path file, RebuildOptions options)
    : file_(std::move(file)), options_(std::move(options)), thread_([this] { run(); }) {}

SearchRebuilder::~SearchRebuilder() {
  {
    std::lock_guard lock(signal_mu);
    stop_ = true;
  }
  signal_cv.notify_all();
  thread_.join();
}

bool SearchRebuilder::wait_until_whole(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, wait, [&] { return whole_; });
}

void SearchRebuilder::run() {
  // The connection is held while a rebuild runs only.
  std::optional<Db> db;
  for (;;) {
    uint64_t seen = 0, nudged = 0;
    {
      std::lock_guard lock(signal_mu);
      if (stop_) return;
      seen = signals;
      nudged = nudges;
    }
    Result<bool> done = true;
    bool idle = false;
    if (!db) {
      auto opened = Db::open(file_);
      if (opened)
        db.emplace(std::move(*opened));
      else
        done = fail(opened.error());
    }
    const auto batch_start = std::chrono::steady_clock::now();
    if (db) done = rebuild_search_batch(*db, options_.batch);
    // As long again without the write lock: other writers, whose busy handler looks for it
    // every few milliseconds, get it between batches.
    auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - batch_start);
    if (done && !*done && options_.after_batch) {
      auto state = search_rebuild_state(*db);
      if (state && *state) options_.after_batch((*state)->cursor);
    }
    if (!done) {
      core::log_line("index de recherche non reconstruit : " + done.error());
      pause = kRetryAfter;
    } else if (*done) {
      db.reset();
      {
        std::lock_guard lock(mu_);
        whole_ = true;
      }
      cv_.notify_all();
      pause = kIdle;
      idle = true;
    }
    std::unique_lock lock(signal_mu);
    signal_cv.wait_for(lock, pause,
                       [&] { return stop_ || signals != seen || (idle && nudges != nudged); });
    if (signals != seen || (idle && nudges != nudged)) {
      std::lock_guard whole(mu_);
      whole_ = false;
    }
  }
}

}  // namespace vorlo::store
