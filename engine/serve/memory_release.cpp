#include "serve/memory_release.h"

#include <malloc.h>

namespace vorlo::serve {

MemoryRelease::MemoryRelease(std::chrono::milliseconds period, size_t threshold) {
  thread_ = std::thread([this, period, threshold] {
    std::unique_lock lock(mu_);
    while (!cv_.wait_for(lock, period, [this] { return stop_; }))
      if (::mallinfo2().fordblks > threshold) ::malloc_trim(0);
  });
}

MemoryRelease::~MemoryRelease() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

}  // namespace vorlo::serve
