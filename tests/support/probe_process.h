#pragma once
// Runs a test probe program with its own environment, captures its standard output within a
// deadline (killing it past that), and reads the "REPORT <json>" line it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/wait_until.h"

extern char** environ;

namespace vorlo::testing {

struct ProbeOutcome {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string output;
};

// The current environment with `overrides` replacing (or adding) those variables.
inline std::vector<std::string> environment_with(
    const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv = *e;
    if (!overrides.contains(std::string(kv.substr(0, kv.find('='))))) env.emplace_back(kv);
  }
  for (const auto& [name, value] : overrides) env.emplace_back(name).append("=").append(value);
  return env;
}

// argv[0] is looked up in PATH when it holds no slash.
inline ProbeOutcome run_probe(std::vector<std::string> argv, std::vector<std::string> env,
                              std::chrono::milliseconds deadline = kEventBound) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  ProbeOutcome outcome;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return outcome;
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd fd{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the probe did not finish in time";
      break;
    }
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The JSON of the first "REPORT " line, or null.
inline nlohmann::json probe_report(const std::string& output) {
  const auto at = output.find("REPORT ");
  if (at == std::string::npos) return nullptr;
  return nlohmann::json::parse(output.substr(at + 7, output.find('\n', at) - at - 7), nullptr,
                               false);
}

}  // namespace vorlo::testing
