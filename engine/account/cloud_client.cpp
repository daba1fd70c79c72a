/*
 * Sends the engine's requests to the cloud service. The base is stripped of trailing slashes once.
 * Each send splits it into the origin to connect to and the path prefix put before the route. A
 * send without a base, or one that gets no answer, fails with kCloudUnreachable; any answer comes
 * back as the reply.
 */
#include "account/cloud_client.h"

#include <cstdlib>

namespace vorlo::account {
namespace {

// Splits "scheme://host[:port]/prefix" into the origin and the path prefix.
void split_base(const std::string& base, std::string& origin, std::string& prefix) {
  auto scheme_end = base.find("://");
  auto path_start = base.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  origin = base.substr(0, path_start);
  prefix = path_start == std::string::npos ? "" : base.substr(path_start);
}

}  // namespace

CloudClient::CloudClient(std::string base, CloudTimeouts timeouts)
    : base_(std::move(base)), timeouts_(timeouts) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::string CloudClient::mcp_url() const { return base_.empty() ? "" : base_ + "/mcp"; }

Result<CloudReply> CloudClient::send(const std::string& method, const std::string& path,
                                     const std::string& json_body,
                                     const std::string& bearer) const {
  if (base_.empty()) return fail(kCloudUnreachable);
  std::string origin, prefix;
  split_base(base_, origin, prefix);
  http::ClientRequest req;
  // The path and query go on as the page sent them.
  req.target = prefix + path;
  if (method == "GET") {
    req.method = "GET";
  } else {
    // Any method other than GET, DELETE or PUT goes out as POST, and all three carry the JSON
    // body.
    req.method = method == "DELETE" || method == "PUT" ? method : "POST";
    req.body = json_body;
    req.content_type = "application/json";
  }
  if (!bearer.empty()) req.headers.emplace_back("Authorization", "Bearer " + bearer);
  auto res = http::exchange(origin, req, timeouts_);
  if (!res) return fail(kCloudUnreachable);
  return std::move(*res);
}

std::string cloud_url_from_environment() {
  const char* v = std::getenv(kCloudUrlVariable);
  std::string url = v ? v : "";
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace vorlo::account
