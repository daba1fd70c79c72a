// Replies whose body a producer writes part by part while it is sent.
#include <gtest/gtest.h>

#include "in_process_server.h"

namespace vorlo::testing {
namespace {

// "part 0\n" … "part {count-1}\n"; fails instead of giving part `fail_at`.
http::BodyProducer numbered_parts(int count, int fail_at = -1) {
  return [count, fail_at, next = 0](std::string& out) mutable -> std::expected<bool, std::string> {
    if (next == fail_at) return std::unexpected<std::string>("disque illisible");
    out += "part " + std::to_string(next++) + "\n";
    return next < count;
  };
}

std::string expected_parts(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += "part " + std::to_string(i) + "\n";
  return all;
}

http::Router streaming_router() {
  http::Router router;
  router.get("/stream/{count}", [](const http::Request& req) -> http::Outcome<> {
    http::Reply reply;
    reply.content_type = "application/x-ndjson";
    reply.stream = numbered_parts(std::stoi(req.params[0]));
    return reply;
  });
  router.get("/broken", [](const http::Request&) -> http::Outcome<> {
    http::Reply reply;
    reply.stream = numbered_parts(100000, 50000);
    return reply;
  });
  return router;
}

TEST(StreamedReply, BodyIsEveryPartInOrder) {
  InProcessServer server(streaming_router());
  struct Case {
    const char* name;
    int count;
    const char* accept_encoding;
  } cases[] = {{"one part", 1, ""},
               {"many parts", 200000, ""},
               {"many parts, gzip accepted", 200000, "gzip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = server.client();
    auto headers = InProcessServer::auth();
    if (*c.accept_encoding) headers.emplace("Accept-Encoding", c.accept_encoding);
    auto r = client.Get("/api/stream/" + std::to_string(c.count), headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/x-ndjson");
    EXPECT_EQ(r->body, expected_parts(c.count));
  }
}

TEST(StreamedReply, FailingProducerCutsTheBodyShort) {
  InProcessServer server(streaming_router());
  auto r = server.client().Get("/api/broken", InProcessServer::auth());
  EXPECT_TRUE(!r || r->body.size() < expected_parts(100000).size());
  // The server goes on serving.
  auto again = server.client().Get("/api/stream/3", InProcessServer::auth());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, expected_parts(3));
}

}  // namespace
}  // namespace vorlo::testing
