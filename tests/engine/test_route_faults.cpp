// Whatever a route or a streamed body throws ends that reply only: a logged 500 (or a body cut
// short once its head is out), and the server goes on serving.
#include <gtest/gtest.h>

#include <stdexcept>

#include "in_process_server.h"

namespace vorlo::testing {
namespace {

// Parts of 1 KiB; throws instead of giving part `throw_at`.
http::BodyProducer throwing_parts(int throw_at) {
  return [throw_at, next = 0](std::string& out) mutable -> Result<bool> {
    if (next++ == throw_at) throw std::runtime_error("producteur en panne");
    out.append(1024, 'x');
    return true;
  };
}

http::Reply streamed(http::BodyProducer producer) {
  http::Reply reply;
  reply.content_type = "text/plain";
  reply.stream = std::move(producer);
  return reply;
}

http::Router faulty_router() {
  http::Router router;
  router.get("/ok", [](const http::Request&) -> http::Outcome<> {
    return nlohmann::json{{"ok", true}};
  });
  router.get("/throws", [](const http::Request&) -> http::Outcome<> {
    throw std::runtime_error("panne voulue");
  });
  router.get("/throws-anything", [](const http::Request&) -> http::Outcome<> { throw 42; });
  router.get("/unprintable", [](const http::Request&) -> http::Outcome<> {
    return nlohmann::json{{"text", "\xFF"}};  // its serialisation throws
  });
  router.get("/stream-throws-first",
             [](const http::Request&) -> http::Outcome<> { return streamed(throwing_parts(0)); });
  router.get("/stream-throws-later",
             [](const http::Request&) -> http::Outcome<> { return streamed(throwing_parts(500)); });
  return router;
}

TEST(RouteFaults, AThrowingRouteOrBodyEndsItsReplyOnly) {
  InProcessServer server(faulty_router());
  struct Case {
    const char* path;
    int status;  // 0: the body is cut short after its head
  };
  const Case cases[] = {{"/api/throws", 500},
                        {"/api/throws-anything", 500},
                        {"/api/unprintable", 500},
                        {"/api/stream-throws-first", 500},
                        {"/api/stream-throws-later", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ::testing::internal::CaptureStderr();
    auto r = server.client().Get(c.path, InProcessServer::auth());
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.status) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, c.status);
      auto body = nlohmann::json::parse(r->body, nullptr, false);
      EXPECT_EQ(body["detail"], "Erreur interne du moteur.") << r->body;
    } else {
      EXPECT_FALSE(r) << "a body cut short is not a whole reply";
    }
    EXPECT_NE(log.find("vorlo-core: "), std::string::npos) << log;
    auto next = server.client().Get("/api/ok", InProcessServer::auth());
    ASSERT_TRUE(next) << "the server has stopped";
    EXPECT_EQ(next->status, 200);
  }
}

}  // namespace
}  // namespace vorlo::testing
