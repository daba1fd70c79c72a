#pragma once
// Waits for what ends `serve`: a signal that ends a process (SIGTERM, SIGINT, SIGHUP…), or the
// parent process gone. The signals are
// read from a signalfd and the parent is watched through a pidfd, so either wakes the watch at
// once; where the kernel has no pidfd the parent is looked at every half second.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <thread>

namespace vorlo::serve {

class StopWatch {
 public:
  // Blocks those signals for the calling thread and the threads it starts afterwards:
  // construct it before any other thread.
  explicit StopWatch(std::optional<pid_t> parent);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  // Calls on_stop once, from the watch's thread, when a signal comes or the parent is gone.
  void start(std::function<void()> on_stop);

 private:
  void run(const std::function<void()>& on_stop);
  std::optional<pid_t> parent_;
  int signal_fd_ = -1;
  int parent_fd_ = -1;        // the parent's pidfd
  bool parent_gone_ = false;  // gone before the watch began
  int wake_fd_ = -1;          // ends the watch
  std::thread thread_;
};

// True while a process with this id exists (a zombie counts as gone).
bool process_alive(pid_t pid);

}  // namespace vorlo::serve
