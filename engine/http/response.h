#pragma once
// A reply as it goes out, in Beast's own form: status, fields and the whole body. The gate's own
// answers and the routes' replies take this one shape (a streamed reply, only its head).
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include "http/router.h"

namespace vorlo::http {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

Response json_response(int status, const nlohmann::json& body);
// {"detail": …}
Response failure_response(const Failure& failure);
// A failure with the usual text for its status.
Response status_response(int status);
// A handler's outcome: its JSON or raw body (moved out of it), or only the head when the body is
// streamed (the producer stays in the outcome).
Response response_for(Outcome<>& outcome);

}  // namespace vorlo::http
