#include "account/cloud_client.h"

#include <httplib.h>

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

fw::Result<CloudReply> CloudClient::send(const std::string& method, const std::string& path,
                                         const std::string& json_body,
                                         const std::string& bearer) const {
  if (base_.empty()) return fw::fail(kCloudUnreachable);
  std::string origin, prefix;
  split_base(base_, origin, prefix);
  httplib::Client client(origin);
  if (!client.is_valid()) return fw::fail(kCloudUnreachable);
  client.set_connection_timeout(timeouts_.connect);
  client.set_read_timeout(timeouts_.read);
  client.set_write_timeout(timeouts_.read);
  client.set_url_encode(false);  // the path and query go on as the page sent them
  httplib::Headers headers;
  if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
  const std::string target = prefix + path;
  const char* type = "application/json";
  httplib::Result res = method == "GET" ? client.Get(target.c_str(), headers)
                        : method == "DELETE"
                            ? client.Delete(target.c_str(), headers, json_body, type)
                        : method == "PUT" ? client.Put(target.c_str(), headers, json_body, type)
                                          : client.Post(target.c_str(), headers, json_body, type);
  if (!res) return fw::fail(kCloudUnreachable);
  return CloudReply{res->status, res->body, res->get_header_value("Content-Type")};
}

std::string cloud_url_from_environment() {
  const char* v = std::getenv(kCloudUrlVariable);
  std::string url = v ? v : "";
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace vorlo::account
