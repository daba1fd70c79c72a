#include "http/route_call.h"

#include "core/log.h"
#include "http/gzip.h"

namespace vorlo::http {
namespace {

// A producer whose exceptions are errors, so that they end that reply only.
BodyProducer guarded_producer(BodyProducer producer) {
  return [producer = std::move(producer)](std::string& out) -> std::expected<bool, std::string> {
    try {
      return producer(out);
    } catch (...) {
      return std::unexpected("erreur interne : " + core::current_exception_text());
    }
  };
}

WireReply answer(const Router& router, Request& request, bool client_takes_gzip) {
  auto outcome = router.dispatch(request);
  if (outcome && outcome->stream) outcome->stream = guarded_producer(std::move(outcome->stream));
  auto reply = wire_reply(std::move(outcome));
  gzip_if_worthwhile(reply, client_takes_gzip);
  return reply;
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
  // Whatever the handler, its reply's serialisation or compression throws ends this request
  // only.
  try {
    return answer(router, r, client_takes_gzip);
  } catch (...) {
    core::log_line("erreur interne : " + core::current_exception_text());
  }
  return status_reply(500);
}

}  // namespace vorlo::http
