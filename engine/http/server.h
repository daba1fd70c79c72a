#pragma once
// The HTTP server on 127.0.0.1: /health, and /api and /cloud behind the bearer token, the
// loopback Host guard and CORS for the allowed origins.
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/result.h"
#include "http/router.h"
#include "http/services.h"

namespace vorlo::http {

inline constexpr const char* kPageOrigin = "vorlo://localhost";
inline constexpr size_t kMaxBodyBytes = 64u * 1024 * 1024;

struct ServerConfig {
  std::string token;
  std::vector<std::string> allowed_origins = {kPageOrigin};
  size_t max_body_bytes = kMaxBodyBytes;
  // Idle keep-alive connections each hold a thread: enough that the shell's probe never waits.
  size_t threads = 16;
};

// kPageOrigin plus the comma-separated origins of VORLO_ALLOWED_ORIGINS.
std::vector<std::string> allowed_origins_from_env();

// True when host (a Host header) names the loopback address, with no port or with port.
bool is_loopback_host(const std::string& host, int port);
// Constant-time comparison of an Authorization header with "Bearer <token>".
bool bearer_matches(const std::string& header, const std::string& token);

class ApiServer {
 public:
  ApiServer(Router router, ServerConfig config, EngineServices& services);
  // Binds 127.0.0.1:port (0: any free port) and returns the port.
  fw::Result<int> bind(int port);
  void listen();  // blocks until stop()
  void stop();

 private:
  void install();
  Router router_;
  ServerConfig config_;
  EngineServices& services_;
  httplib::Server server_;
  int port_ = 0;
};

}  // namespace vorlo::http
