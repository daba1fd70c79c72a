// Reading request bodies: a body that stops coming is answered 408 while the client listens,
// and a body taken as a file may take as long as it needs while its bytes keep coming.
#include <gtest/gtest.h>

#include <thread>

#include "in_process_server.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

constexpr std::chrono::seconds kBodyTime{2};

class BodyReading : public ::testing::Test {
 protected:
  static http::Router router() {
    http::Router r;
    auto size = [](const http::Request& req) -> http::Outcome<> {
      size_t n = req.body.size();
      if (req.body_file) {
        std::fseek(req.body_file.get(), 0, SEEK_END);
        n = static_cast<size_t>(std::ftell(req.body_file.get()));
      }
      return nlohmann::json{{"bytes", n}};
    };
    r.post("/memory/import", size);
    r.take_body_as_file("POST", "/memory/import");
    r.post("/memory/search", size);
    return r;
  }
  static http::ServerConfig config() {
    http::ServerConfig c;
    c.body_timeout = kBodyTime;
    return c;
  }
  static std::string head(const std::string& path, size_t length) {
    return "POST /api" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           kTestToken +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
  }
  InProcessServer server_{router(), config()};
};

TEST_F(BodyReading, ABodyThatStopsComingIsAnswered408) {
  for (const char* path : {"/memory/search", "/memory/import"}) {
    SCOPED_TRACE(path);
    auto s = connect_loopback(server_.port());
    ASSERT_TRUE(s.valid());
    ASSERT_TRUE(send_all(s, head(path, 1000) + std::string(100, ' ')));
    auto reply = ReplyReader(s).next();
    ASSERT_TRUE(reply) << "the connection ended without a status";
    EXPECT_EQ(reply->status, 408);
    EXPECT_NE(reply->body.find("à temps"), std::string::npos) << reply->body;
  }
}

// Pieces of 128 KiB a quarter of the body time apart, for longer than the body time in all.
TEST_F(BodyReading, AFileBodyTakesAsLongAsItsBytesKeepComing) {
  constexpr size_t kPiece = 128 * 1024;
  constexpr int kPieces = 12;
  auto s = connect_loopback(server_.port());
  ASSERT_TRUE(s.valid());
  ASSERT_TRUE(send_all(s, head("/memory/import", kPiece * kPieces)));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPieces; ++i) {
    ASSERT_TRUE(send_all(s, std::string(kPiece, ' ')));
    std::this_thread::sleep_for(std::chrono::milliseconds(kBodyTime) / 4);  // a slow link
  }
  ASSERT_GT(std::chrono::steady_clock::now() - start, kBodyTime);
  auto reply = ReplyReader(s).next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_NE(reply->body.find(std::to_string(kPiece * kPieces)), std::string::npos) << reply->body;
}

}  // namespace
}  // namespace vorlo::testing
