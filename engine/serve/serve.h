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

// `vorlo-core serve`: the folder's lock, token, store, HTTP server, port file, until a signal or
// the parent's end; then the port file and the write-ahead log are tidied. The exit status.
int run_serve(const ServeOptions& options);

}  // namespace vorlo::serve
