#pragma once
// Runs a routed request through the router, on a worker thread: the request in the form the
// route modules read it, built from Beast's message (the header fields stay behind: routes read
// none), the handler's outcome (an exception is a logged 500), and the reply as it goes out,
// compressed when that pays. A streamed body has its first piece taken here; one that ends
// within it goes out whole.
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <variant>

#include "http/request_gate.h"
#include "http/response.h"
#include "http/router.h"
#include "http/stream_writer.h"

namespace vorlo::http {

Request routed_request(boost::beast::http::request<boost::beast::http::string_body> message,
                       RouteTarget route);
// The body already in a file: the request gets its own descriptor on it.
Request routed_request(boost::beast::http::request<boost::beast::http::file_body> message,
                       RouteTarget route);

struct RouteCall {
  Request request;
  bool client_takes_gzip = false;
  bool head_only = false;  // a HEAD request: no body goes out, streamed or not
};

using RouteAnswer = std::variant<Response, StreamedReply>;

RouteAnswer call_route(const Router& router, RouteCall call);

}  // namespace vorlo::http
