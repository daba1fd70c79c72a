/*
 * Runs the built vorlo program as a child process to check how it ends when it cannot take its
 * data folder. Both a second instance and a file in place of the folder end with status 0 and one
 * message on standard error. run_vorlo gives the child VORLO_HOME and no display variables, sends
 * its standard error to a file, waits for it, and returns its status and that text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "shell_fixtures.h"

extern char** environ;

namespace vorlo::shell {
namespace {

struct Ended {
  int status = -1;
  std::string err;
};

// Runs build/vorlo with VORLO_HOME set and no display, and collects its standard error.
Ended run_vorlo(const std::filesystem::path& vorlo_home, const testing::TempDir& tmp) {
  const std::string program = VORLO_BUILD_DIR "/vorlo";
  const auto err_path = tmp / "stderr";
  std::vector<std::string> env{"VORLO_HOME=" + vorlo_home.string()};
  // Every other variable is copied, but DISPLAY and WAYLAND_DISPLAY are dropped so the child
  // cannot reach a display, and any inherited VORLO_HOME is replaced by the one given.
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("VORLO_HOME=") && !entry.starts_with("DISPLAY=") &&
        !entry.starts_with("WAYLAND_DISPLAY=")) {
      env.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  // The pointers stay valid because env is not changed again before posix_spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, and on failure there is no
  // child to wait for.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Ended ended;
  if (rc != 0) {
    ended.err = "could not start " + program;
    return ended;
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it, so the status is not lost.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported as 128 plus the signal number, as shells do, for example 137 for
  // signal 9.
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.err = testing::read_file(err_path);
  return ended;
}

TEST(Program, SecondInstanceOnTheSameDataFolderEndsQuietly) {
  testing::TempDir tmp;
  const auto home = tmp / "home";
  std::filesystem::create_directory(home);
  // The first instance: any process holding the lock on app.lock.
  auto lock = platform::FileLock::open(home / "app.lock");
  // try_lock must succeed here, or the program would not meet a lock that is already held.
  ASSERT_TRUE(lock && lock->try_lock());
  const auto second = run_vorlo(home, tmp);
  EXPECT_EQ(second.status, 0);
  // Refusing to start is not an error exit: the status is 0 and the message ends with a newline.
  EXPECT_EQ(second.err, "Vorlo est déjà ouvert.\n");
}

TEST(Program, DataFolderNamingAFileEndsWithStatusZero) {
  testing::TempDir tmp;
  const auto file = tmp / "not-a-folder";
  testing::write_file(file);
  const auto ended = run_vorlo(file, tmp);
  EXPECT_EQ(ended.status, 0);
  EXPECT_TRUE(ended.err.starts_with("dossier de données inaccessible (" + file.string() + ") : "))
      << ended.err;
  EXPECT_TRUE(ended.err.ends_with(")\n")) << ended.err;
}

}  // namespace
}  // namespace vorlo::shell
