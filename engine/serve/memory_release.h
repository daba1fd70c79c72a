#pragma once
// Gives freed heap memory back to the system once a big request is over (an export, an import,
// a graph): glibc keeps it otherwise, and the engine would stay at its largest size.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorlo::serve {

class MemoryRelease {
 public:
  // Every `period`, trims the heap when more than `threshold` bytes of it are free.
  explicit MemoryRelease(std::chrono::milliseconds period = std::chrono::seconds(1),
                         size_t threshold = 2 << 20);
  ~MemoryRelease();
  MemoryRelease(const MemoryRelease&) = delete;
  MemoryRelease& operator=(const MemoryRelease&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vorlo::serve
