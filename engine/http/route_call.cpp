#include "http/route_call.h"

#include "core/log.h"
#include "http/gzip.h"

namespace vorlo::http {
namespace {

httplib::Request route_request(ParsedRequest&& in) {
  httplib::Request out;
  out.method = std::move(in.method);
  out.target = std::move(in.target);
  out.version = in.version == 10 ? "HTTP/1.0" : "HTTP/1.1";
  auto q = out.target.find('?');
  out.path = httplib::detail::decode_url(out.target.substr(0, q), false);
  if (q != std::string::npos)
    httplib::detail::parse_query_text(out.target.substr(q + 1), out.params);
  for (auto& [name, value] : in.headers) out.headers.emplace(std::move(name), std::move(value));
  out.body = std::move(in.body);
  return out;
}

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
  auto raw = route_request(std::move(request));
  Request r;
  r.method = raw.method == "HEAD" ? "GET" : raw.method;
  r.tree = route.tree;
  r.path = route.path;
  r.raw = &raw;
  auto reply = wire_reply(dispatch_guarded(router, r));
  gzip_if_worthwhile(reply, client_takes_gzip);
  return reply;
}

}  // namespace vorlo::http
