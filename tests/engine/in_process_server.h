#pragma once
// An ApiServer with a router of the test's own, listening on a free loopback port in a thread of
// this process.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "http/server.h"
#include "support/wait_until.h"

namespace vorlo::testing {

inline constexpr const char* kTestToken = "test-token-0123456789abcdef0123456789abcdef";

class InProcessServer {
 public:
  explicit InProcessServer(http::Router router, http::ServerConfig config = {})
      : server_(std::move(router), with_test_token(std::move(config))) {
    auto port = server_.bind(0);
    EXPECT_TRUE(port.has_value());
    port_ = port.value_or(0);
    thread_ = std::thread([this] { server_.listen(); });
  }
  ~InProcessServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(kEventBound);
    return c;
  }
  static httplib::Headers auth() {
    return {{"Authorization", std::string("Bearer ") + kTestToken}};
  }

 private:
  static http::ServerConfig with_test_token(http::ServerConfig config) {
    config.token = kTestToken;
    return config;
  }
  http::ApiServer server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vorlo::testing
