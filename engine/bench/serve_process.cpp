#include "bench/serve_process.h"

#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorlo::bench {
namespace fs = std::filesystem;

pid_t spawn_serve(const fs::path& exe, const fs::path& home) {
  fs::remove(home / "port");
  std::string env = "VORLO_HOME=" + home.string();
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

}  // namespace vorlo::bench
