#pragma once
// A real `vorlo-core mcp` process on a data folder, spoken to line by line over its pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/sanitizer_env.h"
#include "support/wait_until.h"

namespace vorlo::testing {

class McpProcess {
 public:
  explicit McpProcess(const std::filesystem::path& home) {
    ::signal(SIGPIPE, SIG_IGN);  // a server that ended makes send() fail, not the test
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::string exe = std::string(VORLO_BUILD_DIR) + "/vorlo-core";
    std::string env_home = "VORLO_HOME=" + home.string();
    std::vector<char*> argv = {exe.data(), const_cast<char*>("mcp"), nullptr};
    auto inherited = sanitizer_environment();
    std::vector<char*> envp = {env_home.data()};
    for (auto& e : inherited) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~McpProcess() {
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  McpProcess(const McpProcess&) = delete;
  McpProcess& operator=(const McpProcess&) = delete;

  // Writes one message followed by a newline; false when the server no longer reads.
  bool send(std::string_view line) {
    std::string data(line);
    data.push_back('\n');
    for (std::size_t done = 0; done < data.size();) {
      ssize_t n = ::write(to_, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next line the server writes; nothing when its output ends (or stays silent past the
  // tests' event bound, which only a hung server does).
  std::optional<std::string> read_line() {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kEventBound.count())) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Sends a request and returns its parsed reply (null when there is none).
  nlohmann::json call(const nlohmann::json& request) {
    if (!send(request.dump())) return nullptr;
    auto line = read_line();
    if (!line) return nullptr;
    return nlohmann::json::parse(*line, nullptr, false);
  }

  // The initialize handshake, then a tool call; the tool's reply.
  nlohmann::json initialize() {
    auto reply = call({{"jsonrpc", "2.0"},
                       {"id", 0},
                       {"method", "initialize"},
                       {"params",
                        {{"protocolVersion", "2025-06-18"},
                         {"capabilities", nlohmann::json::object()},
                         {"clientInfo", {{"name", "test"}, {"version", "1"}}}}}});
    send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    return reply;
  }
  nlohmann::json tool(const std::string& name, const nlohmann::json& arguments) {
    return call({{"jsonrpc", "2.0"},
                 {"id", ++next_id_},
                 {"method", "tools/call"},
                 {"params", {{"name", name}, {"arguments", arguments}}}});
  }

  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }
  // Closes its input and waits for its end: the exit status, or 128 + the signal that ended it.
  int finish() {
    close_input();
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
  int next_id_ = 0;
};

}  // namespace vorlo::testing
