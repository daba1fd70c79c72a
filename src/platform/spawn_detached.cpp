/*
 * Starts a program with posix_spawnp, with output and error on /dev/null and every higher
 * descriptor closed, then hands the pid to a detached thread that waits for the child.
 */
#include "platform/spawn_detached.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "base/os_error.h"

extern char** environ;

namespace vorlo::platform {
namespace {

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv[0] is the program as given; the const_casts only satisfy posix_spawnp's signature, and
  // the strings outlive the call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The browser that the program may start lives on: it gets none of the shell's own files.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) return fail(base::os_error_text(rc));

  std::thread([pid] {
    int status = 0;
    // Retries only on EINTR; the child's exit or any other failure ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace vorlo::platform
