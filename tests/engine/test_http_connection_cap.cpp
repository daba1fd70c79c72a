// Past the connection cap, the oldest idle connection makes room for a new one.
#include <gtest/gtest.h>

#include "in_process_server.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

// True once the server has closed its side (recv reads the end of the stream).
bool closed_by_server(const Socket& s) {
  char c;
  return ::recv(s.fd(), &c, 1, 0) == 0;
}

TEST(ConnectionCap, OldestIdleConnectionMakesRoom) {
  InProcessServer server(http::Router{}, http::ServerConfig{.max_connections = 3});
  auto health = request_text("GET", "/health");
  std::vector<Socket> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(connect_loopback(server.port()));
    // A served request shows that the server has taken the connection in.
    ASSERT_TRUE(send_all(open.back(), health));
    auto reply = ReplyReader(open.back()).next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
  auto newcomer = connect_loopback(server.port());
  ASSERT_TRUE(send_all(newcomer, health));
  auto reply = ReplyReader(newcomer).next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(closed_by_server(open.front()));
  // The others stay open: still served on the same connection.
  for (size_t i = 1; i < open.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(send_all(open[i], health));
    auto again = ReplyReader(open[i]).next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
  }
}

}  // namespace
}  // namespace vorlo::testing
