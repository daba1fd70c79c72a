#pragma once
// A reply as it goes out: status, content type, extra headers, and a whole body or a producer.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "http/router.h"

namespace vorlo::http {

struct WireReply {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  BodyProducer stream;  // when set, the body is produced while it is sent
};

WireReply json_reply(int status, const nlohmann::json& body);
// {"detail": …}
WireReply failure_reply(const Failure& failure);
// A failure with the usual text for its status.
WireReply status_reply(int status);
// A handler's outcome.
WireReply wire_reply(Outcome<> outcome);

}  // namespace vorlo::http
