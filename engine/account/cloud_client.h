#pragma once
// Requests to the cloud service at VORLO_CLOUD_URL. A request that gets no answer (no address
// set, refused, timed out) fails; any answer, whatever its status, is a reply.
#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "http/client.h"

namespace vorlo::account {

inline constexpr const char* kCloudUrlVariable = "VORLO_CLOUD_URL";
inline constexpr const char* kCloudUnreachable = "cloud_unreachable";

// Any answer of the service, whatever its status; 5 s to connect, 20 s for the whole answer.
using CloudReply = http::ClientReply;
using CloudTimeouts = http::ClientTimeouts;

class CloudClient {
 public:
  // base: scheme, host, optional port and path prefix ("https://cloud.example/v1"); empty: none.
  explicit CloudClient(std::string base, CloudTimeouts timeouts = {});

  bool configured() const { return !base_.empty(); }
  // path below the base, with its query. The failure text is kCloudUnreachable.
  Result<CloudReply> send(const std::string& method, const std::string& path,
                          const std::string& json_body, const std::string& bearer) const;

  // The account's MCP server, for the assistants' cloud configuration: base + "/mcp".
  std::string mcp_url() const;

 private:
  std::string base_;
  CloudTimeouts timeouts_;
};

// VORLO_CLOUD_URL without its trailing "/", or empty.
std::string cloud_url_from_environment();

}  // namespace vorlo::account
