/*
 * Starts a child process with posix_spawn and tracks it until reaped. Standard input and output go
 * to /dev/null, and standard error goes to /dev/null or to a pipe whose read end this object owns.
 * try_wait and wait cache the exit status, and kill_tree and terminate send a signal only while no
 * status is cached. A moved-from object holds pid -1 and descriptor -1.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/os_error.h"
#include "platform/process_tree.h"

extern char** environ;

namespace vorlo::platform {
namespace {

// The environment of the calling process with `overrides` ("NAME=value") put in place.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    // The name keeps its '=', so an override "PATHX=1" leaves PATH alone. An entry without '='
    // gives npos + 1, which is 0, so its name is empty and any override at all replaces it.
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || o.starts_with(name);
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers point into `texts`, which must outlive the result unchanged; the trailing null ends
// the array as posix_spawn expects.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    stderr_fd_ = std::exchange(other.stderr_fd_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
  stderr_fd_ = -1;
  // An unreaped child gets one non-blocking wait, so one that already exited is collected. One
  // still running is left running and no longer tracked.
  if (pid_ > 0 && !status_) (void)try_wait();
  pid_ = -1;
  status_.reset();
}

Result<ChildProcess> ChildProcess::spawn(const SpawnConfig& config) {
  int pipe_fds[2] = {-1, -1};
  // Both pipe ends are close-on-exec; only the dup2 copy on descriptor 2 reaches the child.
  if (config.stderr_pipe && ::pipe2(pipe_fds, O_CLOEXEC) != 0)
    return fail(base::os_error_text(errno));

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  if (config.stderr_pipe)
    posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 2);
  else
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else reaches the child, whatever the parent's descriptors' flags.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // Group 0 makes the child lead a new process group whose id is its own pid.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  // SIGPIPE is reset to its default action and the signal mask emptied, whatever this process set
  // for itself.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_texts{config.program};
  argv_texts.insert(argv_texts.end(), config.args.begin(), config.args.end());
  std::vector<std::string> env_texts = child_environment(config.env_set);
  auto argv = c_strings(argv_texts);
  auto envp = c_strings(env_texts);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, config.program.c_str(), &setup.actions, &setup.attr,
                               argv.data(), envp.data());
  // The parent's write end is closed on every path, so the read end reaches end-of-file once the
  // child's copies are closed.
  if (config.stderr_pipe) ::close(pipe_fds[1]);
  if (rc != 0) {
    if (config.stderr_pipe) ::close(pipe_fds[0]);
    return fail(base::os_error_text(rc));
  }
  ChildProcess child;
  child.pid_ = pid;
  child.stderr_fd_ = pipe_fds[0];
  return child;
}

// Hands the descriptor over: the caller must close it, and release no longer does.
int ChildProcess::take_stderr_fd() { return std::exchange(stderr_fd_, -1); }

Result<std::optional<int>> ChildProcess::try_wait() {
  if (status_) return status_;
  if (pid_ <= 0) return fail(base::os_error_text(ECHILD));
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail(base::os_error_text(errno));
  if (r == 0) return std::optional<int>{};
  status_ = status;
  return status_;
}

Result<int> ChildProcess::wait() {
  if (status_) return *status_;
  if (pid_ <= 0) return fail(base::os_error_text(ECHILD));
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail(base::os_error_text(errno));
  status_ = status;
  return status;
}

void ChildProcess::kill_tree() {
  // Once reaped, the id may belong to someone else: signal nothing.
  if (pid_ > 0 && !status_) kill_process_tree(pid_);
}

Result<void, Error<TerminateFailure>> ChildProcess::terminate() {
  // An already reaped child counts as terminated, and no signal is sent.
  if (status_) return {};
  if (pid_ <= 0) return fail(TerminateFailure::Failed, base::os_error_text(ESRCH));
  // SIGKILL goes to the child's pid only, not its group. Success means the signal was sent, not
  // that the child has exited.
  if (::kill(pid_, SIGKILL) == 0) return {};
  const int error = errno;
  return fail(error == EPERM ? TerminateFailure::AccessDenied : TerminateFailure::Failed,
              base::os_error_text(error));
}

}  // namespace vorlo::platform
