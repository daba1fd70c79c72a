#pragma once
// A real vorlo-core process on a temporary data folder, and a client that talks to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/sanitizer_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorlo::testing {

class EngineProcess {
 public:
  // Starts `vorlo-core serve --port 0` with VORLO_HOME = home; waits for its port file.
  struct Options {
    std::string allowed_origins;
    pid_t parent_pid = ::getpid();
    bool wait_port = true;  // false: for an engine expected to stop before it listens
  };
  explicit EngineProcess(const std::filesystem::path& home) : EngineProcess(home, Options{}) {}
  EngineProcess(const std::filesystem::path& home, const Options& options) : home_(home) {
    if (options.wait_port) std::filesystem::remove(home / "port");
    std::string exe = std::string(VORLO_BUILD_DIR) + "/vorlo-core";
    std::string env_home = "VORLO_HOME=" + home.string();
    std::string env_origins = "VORLO_ALLOWED_ORIGINS=" + options.allowed_origins;
    std::string parent = std::to_string(options.parent_pid);
    std::vector<char*> argv = {exe.data(),
                               const_cast<char*>("serve"),
                               const_cast<char*>("--port"),
                               const_cast<char*>("0"),
                               const_cast<char*>("--parent-pid"),
                               parent.data(),
                               nullptr};
    auto inherited = sanitizer_environment();
    std::vector<char*> envp = {env_home.data(), env_origins.data()};
    for (auto& e : inherited) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    stdout_path_ = home / "engine-stdout.txt";
    stderr_path_ = home / "engine-stderr.txt";
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (!options.wait_port) return;
    wait_until([&] {
      auto text = read_file(home / "port");
      if (!text.empty()) port_ = std::stoi(text);
      return port_ != 0;
    });
    token_ = read_file(home / "token");
  }
  ~EngineProcess() { kill(); }

  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  // The exit status once it has ended by itself (waits up to bound); -1 when a signal ended it.
  std::optional<int> wait_exit(std::chrono::milliseconds bound = kEventBound) {
    std::optional<int> exit;
    wait_until(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          pid_ = -1;
          exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return true;
        },
        bound);
    return exit;
  }

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return pid_; }
  std::string stderr_text() const { return read_file(stderr_path_); }
  std::string stdout_text() const { return read_file(stdout_path_); }

  // For a request whose work grows with a large body: a slow machine must not fail it.
  void wait_long_for_replies() { read_timeout_ = std::chrono::seconds(110); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(read_timeout_);
    c.set_url_encode(false);  // paths go out exactly as written, as the page sends them
    return c;
  }
  httplib::Headers auth() const {
    return {{"Authorization", "Bearer " + token_}, {"Content-Type", "application/json"}};
  }
  // A request with the token; the body parsed as JSON (null when it is not JSON).
  // NOLINTNEXTLINE(bugprone-exception-escape): httplib::Headers moves with a comparator copy
  struct Answer {
    int status = 0;
    nlohmann::json body;
    httplib::Headers headers;
  };
  // headers: none given = the token and the JSON content type.
  Answer call(const std::string& method, const std::string& path, const std::string& body = "",
              std::optional<httplib::Headers> given = std::nullopt) const {
    auto c = client();
    httplib::Headers headers = given ? *given : auth();
    httplib::Result r = method == "GET"       ? c.Get(path, headers)
                        : method == "DELETE"  ? c.Delete(path, headers, body, "application/json")
                        : method == "OPTIONS" ? c.Options(path, headers)
                                              : c.Post(path, headers, body, "application/json");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    a.headers = r->headers;
    return a;
  }

 private:
  std::filesystem::path home_;
  std::filesystem::path stdout_path_, stderr_path_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::chrono::milliseconds read_timeout_{kEventBound};
};

// One engine on a fresh data folder for all the tests of a suite (Suite: the deriving class).
template <class Suite>
class SuiteEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir();
    engine_ = new EngineProcess(home_->path());
  }
  static void TearDownTestSuite() {
    delete engine_;
    delete home_;
  }
  static inline TempDir* home_ = nullptr;
  static inline EngineProcess* engine_ = nullptr;
};

}  // namespace vorlo::testing
