#include "http/route_call.h"

#include "core/log.h"
#include "http/file_request_body.h"
#include "http/gzip.h"

namespace vorlo::http {
namespace {

namespace bhttp = boost::beast::http;

Request request_head(const bhttp::request_header<>& header, RouteTarget route) {
  Request r;
  r.method = header.method() == bhttp::verb::head ? "GET" : std::string(header.method_string());
  r.tree = std::move(route.tree);
  r.path = std::move(route.path);
  r.target = std::string(header.target());
  return r;
}

// The first piece of a streamed body; the whole body when it ends within it.
RouteAnswer first_piece(Response head, BodyProducer producer, bool gzip) {
  auto body = std::make_shared<StreamedBody>(std::move(producer), gzip);
  if (auto gathered = body->gather(); !gathered) {
    core::log_line("réponse non produite : " + gathered.error());
    return status_response(500);
  }
  if (body->finished()) {  // small enough to go out whole
    head.body() = body->take_plain();
    gzip_if_worthwhile(head, gzip);
    return head;
  }
  auto first = body->take_encoded();
  if (!first) {
    core::log_line("réponse non produite : " + first.error());
    return status_response(500);
  }
  return StreamedReply{std::move(head), std::move(body), std::move(*first)};
}

RouteAnswer answer(const Router& router, RouteCall& call) {
  auto outcome = router.dispatch(call.request);
  auto response = response_for(outcome);
  if (outcome && outcome->stream) {
    if (call.head_only) return response;
    return first_piece(std::move(response), std::move(outcome->stream), call.client_takes_gzip);
  }
  gzip_if_worthwhile(response, call.client_takes_gzip);
  return response;
}

}  // namespace

Request routed_request(bhttp::request<bhttp::string_body> message, RouteTarget route) {
  auto r = request_head(message, std::move(route));
  r.body = std::move(message.body());
  return r;
}

Request routed_request(bhttp::request<bhttp::file_body> message, RouteTarget route) {
  auto r = request_head(message, std::move(route));
  r.body_file = share_body_file(message.body().file().native_handle());
  return r;  // the message closes its own descriptor on the file
}

RouteAnswer call_route(const Router& router, RouteCall call) {
  // Whatever the handler, its reply's serialisation or compression throws ends this request
  // only.
  try {
    return answer(router, call);
  } catch (...) {
    core::log_line("erreur interne : " + core::current_exception_text());
  }
  return status_response(500);
}

}  // namespace vorlo::http
