#pragma once
// A blocking HTTP/1.1 client for one exchange on a connection of its own (the cloud service,
// the doctor's probe of a running engine): plain, or TLS with the system's certificate
// authorities and the server's host name checked.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vorlo::http {

struct ClientRequest {
  std::string method = "GET";
  std::string target = "/";  // sent as it is (path and query)
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent with content_type when set
  std::string content_type;
};

struct ClientReply {
  int status = 0;
  std::string body;
  std::string content_type;
};

struct ClientTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds exchange{20000};  // the request sent and the whole reply read
};

// origin: "http://host[:port]" or "https://host[:port]"; "host[:port]" alone is plain HTTP.
// Fails (with the reason) when no complete reply came.
Result<ClientReply> exchange(const std::string& origin, const ClientRequest& request,
                             ClientTimeouts timeouts = {});

}  // namespace vorlo::http
