#pragma once
// The HTTP server on 127.0.0.1: /health, and /api and /cloud behind the bearer token, the
// loopback Host guard and CORS for the allowed origins. One I/O thread serves every connection
// (idle or slow clients cost a little memory, never a thread); the routes run on a few workers.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "http/access.h"
#include "http/router.h"

namespace vorlo::http {

inline constexpr size_t kMaxBodyBytes = 64u * 1024 * 1024;

struct ServerConfig {
  std::string token;
  std::vector<std::string> allowed_origins = {kPageOrigin};
  size_t max_body_bytes = kMaxBodyBytes;
  // Where bodies taken as files are written (the data folder; empty: the temporary folder).
  std::filesystem::path spool_dir;
  // Reading an ordinary body, or each 64 KiB of one taken as a file.
  std::chrono::seconds body_timeout{60};
  size_t threads = 4;  // route workers: as many as the store has connections
  // Past this many open connections the oldest idle one is closed for each new one.
  size_t max_connections = 4096;
  // Whether the engine can still answer: /health is 503 while it says no (none: always ready).
  std::function<bool()> ready;
};

class ApiServer {
 public:
  ApiServer(Router router, ServerConfig config);
  ~ApiServer();
  // Binds 127.0.0.1:port (0: any free port) and returns the port.
  Result<int> bind(int port);
  void listen();  // blocks until stop()
  void stop();    // from any thread, before or during listen()

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorlo::http
