#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace vorlo::serve {

struct ServeOptions {
  int port = 0;                     // 0: any free port
  std::optional<pid_t> parent_pid;  // the engine ends when this process is gone
  std::filesystem::path data_dir;
};

// `vorlo-core serve`: token, store, HTTP server, port file; returns the exit status.
int run_serve(const ServeOptions& options);

// True while a process with this id exists (a zombie counts as gone).
bool process_alive(pid_t pid);

}  // namespace vorlo::serve
