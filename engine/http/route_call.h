#pragma once
// Runs a routed request through the router, on a worker thread: the request in the form the
// route modules read it, the handler's outcome (an exception is a logged 500), and the reply in
// the form it goes out, compressed when that pays.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/request_gate.h"
#include "http/router.h"
#include "http/wire_reply.h"

namespace vorlo::http {

struct ParsedRequest {
  std::string method;
  std::string target;  // raw, with the query
  int version = 11;    // 10 or 11
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::shared_ptr<std::FILE> body_file;  // for a route that takes its body as a file
};

WireReply call_route(const Router& router, const RouteTarget& route, ParsedRequest request,
                     bool client_takes_gzip);

}  // namespace vorlo::http
