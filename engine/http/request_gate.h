#pragma once
// The checks every request passes once its header is in, before any body is read: the loopback
// Host, CORS preflights, the bearer token under /api and /cloud, and /health.
#include <boost/beast/http/message.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http/response.h"

namespace vorlo::http {

// A request for the router: its tree ("api" or "cloud") and the raw path below it.
struct RouteTarget {
  std::string tree;
  std::string path;
};

// Answered at once (a refusal, a preflight, /health), or to be routed.
using Admission = std::variant<Response, RouteTarget>;

class RequestGate {
 public:
  RequestGate(std::string token, std::vector<std::string> allowed_origins);
  void set_port(int port) { port_ = port; }
  // Asked by each /health: false answers 503, so that the shell's watchdog restarts the engine.
  void set_readiness(std::function<bool()> ready) { ready_ = std::move(ready); }

  Admission admit(const boost::beast::http::request_header<>& head) const;
  // The CORS headers every reply to an allowed origin carries, errors included.
  void add_cors(std::string_view origin, boost::beast::http::fields& reply) const;

 private:
  bool allowed(std::string_view origin) const;
  std::string token_;
  std::vector<std::string> allowed_origins_;
  int port_ = 0;
  std::function<bool()> ready_;
};

}  // namespace vorlo::http
