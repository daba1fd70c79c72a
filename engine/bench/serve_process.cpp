/*
 * Helpers the benchmarks share for running the engine. spawn_serve starts `vorlo-core serve` on a
 * data folder, and wait_for_port then polls that folder's port file. A benchmark calls these two
 * in that order and reads the token from the same folder with slurp. The remaining helpers read a
 * process's memory figures from /proc and choose the engine and the store sizes from the arguments
 * and environment.
 */
#include "bench/serve_process.h"

#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorlo::bench {
namespace fs = std::filesystem;

pid_t spawn_serve(const fs::path& exe, const fs::path& home) {
  // Removes any earlier port file, so wait_for_port only finds the one this engine writes.
  fs::remove(home / "port");
  // The engine's environment holds this one variable and nothing else.
  std::string env = "VORLO_HOME=" + home.string();
  // Asks for port 0 on the command line; the port actually taken is read back from the port file.
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("serve"),
                             const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
  std::vector<char*> envp = {env.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Polls every 10 ms, treating an empty or missing file as not yet written; e.g. 1,000 tries wait
// about 10 s.
int wait_for_port(const fs::path& home, int tries) {
  for (int i = 0; i < tries; ++i) {
    std::ifstream in(home / "port");
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) return std::stoi(text.str());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long status_kb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// For /b/bench/reindex_bench, the engine is /b/vorlo-core; canonical throws when argv0 does not
// resolve.
std::filesystem::path engine_under_test(const char* argv0) {
  if (const char* other = std::getenv("VORLO_BENCH_ENGINE"); other && *other) return other;
  return std::filesystem::canonical(std::filesystem::path(argv0)).parent_path().parent_path() /
         "vorlo-core";
}

// Arguments win over VORLO_BENCH_SIZES, which is split on single spaces: "1000 5000" gives {1000,
// 5000}, and a part that is not a number gives 0.
std::vector<int> bench_sizes(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (const char* env = std::getenv("VORLO_BENCH_SIZES"); sizes.empty() && env && *env)
    for (const auto& part : std::views::split(std::string_view(env), ' '))
      sizes.push_back(std::atoi(std::string(part.begin(), part.end()).c_str()));
  if (sizes.empty()) sizes = {100000, 1000000};
  return sizes;
}

}  // namespace vorlo::bench
