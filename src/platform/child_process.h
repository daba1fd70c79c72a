#pragma once
// A child process started with redirected streams, in its own process group.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::platform {

enum class TerminateFailure {
  AccessDenied,  // the system refused the signal (EPERM)
  Failed,        // anything else
};

struct SpawnConfig {
  std::string program;               // path of the executable; never searched in PATH
  std::vector<std::string> args;     // without argv[0]
  std::vector<std::string> env_set;  // "NAME=value" entries replacing inherited ones
  bool stderr_pipe = true;           // stderr to a pipe read by the parent; else /dev/null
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

  // The error is the system's text (os_error_text).
  static Result<ChildProcess> spawn(const SpawnConfig& config);

  pid_t pid() const { return pid_; }
  bool has_stderr() const { return stderr_fd_ >= 0; }
  // The read end of the standard-error pipe; handing it over leaves -1 here.
  int take_stderr_fd();

  // Non-blocking: the exit status once the child has ended, none while it runs.
  Result<std::optional<int>> try_wait();
  // Blocks until the child has ended.
  Result<int> wait();
  // SIGKILL to the process group and every descendant; nothing once the child has been reaped.
  void kill_tree();
  // SIGKILL to the child itself; succeeds at once once reaped. The error's text is the system's.
  Result<void, Error<TerminateFailure>> terminate();

 private:
  void release();

  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::optional<int> status_;  // set once reaped
};

}  // namespace vorlo::platform
