#include "http/route_call.h"

#include "core/log.h"
#include "http/gzip.h"

namespace vorlo::http {
namespace {

Outcome<> dispatch_guarded(const Router& router, Request& request) {
  try {
    return router.dispatch(request);
  } catch (const std::exception& e) {
    core::log_line(std::string("erreur interne : ") + e.what());
  } catch (...) {
    core::log_line("erreur interne : exception");
  }
  return failure(500, "Erreur interne du moteur.");
}

}  // namespace

WireReply call_route(const Router& router, const RouteTarget& route, ParsedRequest request,
                     bool client_takes_gzip) {
  Request r;
  r.method = request.method == "HEAD" ? "GET" : std::move(request.method);
  r.tree = route.tree;
  r.path = route.path;
  r.target = std::move(request.target);
  r.body = std::move(request.body);
  r.body_file = std::move(request.body_file);
  auto reply = wire_reply(dispatch_guarded(router, r));
  gzip_if_worthwhile(reply, client_takes_gzip);
  return reply;
}

}  // namespace vorlo::http
