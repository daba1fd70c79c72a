#pragma once
// A child process started with redirected streams, in its own process group.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/result.h"

namespace vorlo::platform {

struct SpawnSpec {
  std::string program;                 // absolute path
  std::vector<std::string> args;       // without argv[0]
  std::vector<std::string> env_set;    // "NAME=value" entries replacing inherited ones
  bool stderr_pipe = true;             // stderr to a pipe read by the parent; else /dev/null
  // stdin and stdout always go to /dev/null; no other descriptor is inherited.
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // closes the pipe; reaps the child if it has ended; never kills it

  static fw::Result<ChildProcess> spawn(const SpawnSpec& spec);

  pid_t pid() const { return pid_; }
  // The read end of the standard-error pipe; handing it over leaves -1 here.
  int take_stderr_fd();
  // Non-blocking: the exit status once the child has ended.
  std::optional<int> try_wait();
  bool running() { return !try_wait().has_value(); }
  // Forced stop of the process tree (the group and every descendant), then a bounded wait, then
  // termination and a final wait.
  fw::Result<> stop_tree(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::optional<int> status_;
};

}  // namespace vorlo::platform
