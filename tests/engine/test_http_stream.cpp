// Replies whose body a producer writes part by part while it is sent.
#include <gtest/gtest.h>

#include "in_process_server.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

// "part 0\n" … "part {count-1}\n"; fails instead of giving part `fail_at`.
http::BodyProducer numbered_parts(int count, int fail_at = -1) {
  return [count, fail_at, next = 0](std::string& out) mutable -> Result<bool> {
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

// Everything the server sends on a connection until it closes it (or goes silent).
std::string read_until_closed(const Socket& s) {
  std::string all;
  char buf[16384];
  ssize_t n;
  while ((n = ::recv(s.fd(), buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
  return all;
}

// A chunked body as sent: its chunks joined, or "<bad framing>" when the sizes do not match or
// anything follows the last chunk.
std::string unchunk(std::string_view wire) {
  std::string body;
  for (;;) {
    auto line = wire.find("\r\n");
    if (line == std::string_view::npos) return "<bad framing>";
    size_t size = std::stoull(std::string(wire.substr(0, line)), nullptr, 16);
    wire.remove_prefix(line + 2);
    if (size == 0) return wire == "\r\n" ? body : "<bad framing>";
    if (wire.size() < size + 2 || wire.substr(size, 2) != "\r\n") return "<bad framing>";
    body.append(wire.substr(0, size));
    wire.remove_prefix(size + 2);
  }
}

// Bodies larger than one chunk, byte for byte: chunked in HTTP/1.1, ended by the close in
// HTTP/1.0, and no body at all for HEAD.
TEST(StreamedReply, WireFormFollowsTheRequest) {
  InProcessServer server(streaming_router());
  const std::string auth = std::string("Authorization: Bearer ") + kTestToken + "\r\n";
  const int parts = 20000;  // well over one chunk
  const std::string target = "/api/stream/" + std::to_string(parts);
  struct Case {
    const char* name;
    std::string request;
    std::string head;
    bool chunked;
    bool has_body;
  } cases[] = {
      {"HTTP/1.1",
       "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + auth + "\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nVary: Accept-Encoding\r\n"
       "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
       true, true},
      {"HTTP/1.0", "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + auth + "\r\n",
       "HTTP/1.0 200 OK\r\nContent-Type: application/x-ndjson\r\nVary: Accept-Encoding\r\n\r\n",
       false, true},
      {"HEAD",
       "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + auth + "\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n"
       "Content-Length: 0\r\n\r\n",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = connect_loopback(server.port());
    ASSERT_TRUE(send_all(s, c.request));
    auto wire = read_until_closed(s);
    ASSERT_TRUE(wire.starts_with(c.head)) << wire.substr(0, 300);
    auto body = wire.substr(c.head.size());
    if (!c.has_body)
      EXPECT_EQ(body, "");
    else
      EXPECT_EQ(c.chunked ? unchunk(body) : body, expected_parts(parts));
  }
}

}  // namespace
}  // namespace vorlo::testing
