// The engine's HTTP transport under clients that misbehave: many idle or slow connections,
// bodies over the limit, oversized or malformed headers; and connection reuse and compression.
#include <gtest/gtest.h>
#include <poll.h>
#include <zlib.h>

#include "engine_fixture.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

// The page's origin, sent on the authorised requests here; replies to them are checked to echo it
// in Access-Control-Allow-Origin.
constexpr const char* kPage = "vorlo://localhost";
// The body limit tested against, 64 MiB; the declared-length case asks for one byte more.
constexpr size_t kLimit = 64u * 1024 * 1024;

// One engine process shared across the suite; raise_descriptor_limit runs before the engine
// starts, ahead of the test that opens 600 sockets at once.
class EngineTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    raise_descriptor_limit();
    home_ = new TempDir();
    engine_ = new EngineProcess(home_->path());
  }
  static void TearDownTestSuite() {
    delete engine_;
    delete home_;
  }
  // Adds the bearer token and the page origin, each line ended by CRLF, so a request built with it
  // is authorised and its reply can be checked for CORS.
  static std::string auth_lines() {
    return "Authorization: Bearer " + engine_->token() + "\r\nOrigin: " + kPage + "\r\n";
  }
  static std::optional<RawReply> send(const std::string& request) {
    return exchange(engine_->port(), request);
  }
  // Both an unauthenticated /health and an authorised /api request must still get 200 after a test
  // has sent bad traffic.
  static void expect_still_serving() {
    auto health = send(request_text("GET", "/health"));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto stats = send(request_text("GET", "/api/memory/stats", auth_lines()));
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->status, 200);
  }
  static TempDir* home_;
  static EngineProcess* engine_;
};
TempDir* EngineTransport::home_ = nullptr;
EngineProcess* EngineTransport::engine_ = nullptr;

std::string gunzip(const std::string& packed) {
  z_stream z{};
  // A window of 15 plus 16 tells zlib to accept only a gzip wrapper, not a raw zlib stream.
  inflateInit2(&z, 15 + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  // Inflates into 16 KiB pieces while zlib reports progress; a truncated or corrupt body ends with
  // another code and gives "<not gzip>", which never equals a real reply body.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

// Hundreds of connections that send nothing, or a header that never ends, hold no worker:
// the shell's probe and authorised requests still get through.
TEST_F(EngineTransport, IdleAndSlowClientsDoNotStarveTheEngine) {
  std::vector<Socket> crowd;
  // 600 connections: even ones send nothing, odd ones send a request line and Host but never the
  // blank line that ends the header.
  for (int i = 0; i < 600; ++i) {
    crowd.push_back(connect_loopback(engine_->port()));
    ASSERT_TRUE(crowd.back().valid());
    if (i % 2) {
      ASSERT_TRUE(send_all(crowd.back(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
  }
  // Sent on a fresh connection while all 600 stay open, so it passes only if those waiting
  // connections do not block the engine.
  auto probe = send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 200);
  expect_still_serving();
}

// Over the body limit, whatever the framing: 413 with CORS, before the body is taken in.
TEST_F(EngineTransport, BodiesOverTheLimitAreRefused) {
  std::string head = "POST /api/memory/smart-store HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth_lines() +
                     "Content-Type: application/json\r\n";
  struct Case {
    const char* name;
    std::string framing;
    bool send_chunks;
  } cases[] = {
      {"declared length", "Content-Length: " + std::to_string(kLimit + 1) + "\r\n", false},
      {"chunked", "Transfer-Encoding: chunked\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = connect_loopback(engine_->port());
    ASSERT_TRUE(send_all(s, head + c.framing + "\r\n"));
    if (c.send_chunks) {
      // 1 MiB chunks past the limit, as long as the engine takes them and has not answered.
      const std::string chunk = "100000\r\n" + std::string(1 << 20, '[') + "\r\n";
      std::string out;
      size_t sent_chunks = 0;
      for (;;) {
        if (out.empty()) {
          // Gives up after 73 chunks, 9 MiB past the limit: the break comes once sent_chunks times
          // 1 MiB exceeds kLimit + 8 MiB, that is 72 MiB.
          if (sent_chunks * (1 << 20) > kLimit + (8u << 20)) break;
          out = chunk;
          ++sent_chunks;
        }
        // Waits for room to write or for a reply; the non-blocking send keeps the loop from
        // stalling when the engine stops reading, and MSG_NOSIGNAL keeps a closed connection from
        // raising SIGPIPE.
        pollfd p{s.fd(), POLLIN | POLLOUT, 0};
        ASSERT_GT(::poll(&p, 1, static_cast<int>(kEventBound.count())), 0);
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) break;  // the engine has answered
        ssize_t n = ::send(s.fd(), out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) out.erase(0, static_cast<size_t>(n));
      }
    }
    auto reply = ReplyReader(s).next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_EQ(reply->header("access-control-allow-origin"), kPage);
    EXPECT_NE(reply->body.find("detail"), std::string::npos);
    expect_still_serving();
  }
}

// Each error, from an unknown path to a malformed request line, an oversized header or a bad JSON
// body, must still echo the page origin and leave the engine serving.
TEST_F(EngineTransport, ErrorsTheTransportAnswersCarryCors) {
  std::string origin = std::string("Origin: ") + kPage + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"unknown path", request_text("GET", "/nowhere", origin), 404},
      {"malformed request line", "GET\x01/ HTTP/1.1\r\n" + origin + "\r\n", 400},
      {"header over its limit",
       "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n" + origin +
           "X-Big: " + std::string(128 * 1024, 'x') + "\r\n\r\n",
       431},
      {"bad JSON body", request_text("POST", "/api/memory/smart-store", auth_lines(), "{"), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = send(c.request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->header("access-control-allow-origin"), kPage);
  }
  expect_still_serving();
}

// Requests a lenient parser would take, read differently by a proxy in front: refused.
TEST_F(EngineTransport, AmbiguousRequestsAreRefused) {
  const std::string body = R"({"query":"x"})";
  const std::string chunked_body = "d\r\n" + body + "\r\n0\r\n";
  std::string many_trailers;
  // 20000 trailer lines of roughly 9 to 13 bytes each, over 200 KB in all, so the trailer section
  // alone passes the header limit and must get 431.
  for (int i = 0; i < 20000; ++i) many_trailers += "X-T" + std::to_string(i) + ": a\r\n";
  auto post = [&](std::string_view version, const std::string& lines, const std::string& rest) {
    return "POST /api/memory/search HTTP/" + std::string(version) + "\r\nHost: 127.0.0.1\r\n" +
           auth_lines() + "Content-Type: application/json\r\n" + lines + "\r\n" + rest;
  };
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"a second, foreign Host",
       post("1.1", "Host: attacker.example\r\n" + std::string("Content-Length: 13\r\n"), body),
       400},
      {"chunked in HTTP/1.0", post("1.0", "Transfer-Encoding: chunked\r\n", chunked_body + "\r\n"),
       400},
      {"a folded header line", post("1.1", "Content-Length: 13\r\nX-Folded: one\r\n two\r\n", body),
       400},
      {"trailers past the header limit",
       post("1.1", "Transfer-Encoding: chunked\r\n", chunked_body + many_trailers + "\r\n"), 431},
      {"the same, well formed",
       post("1.1", "Transfer-Encoding: chunked\r\n", chunked_body + "X-Trailer: a\r\n\r\n"), 200},
      {"a coding before chunked",
       post("1.1", "Transfer-Encoding: gzip, chunked\r\n", chunked_body + "\r\n"), 400},
      {"chunked twice",
       post("1.1", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
            chunked_body + "\r\n"),
       400},
      {"an unknown coding beside a length",
       post("1.1", "Transfer-Encoding: xchunked\r\nContent-Length: 13\r\n", body), 400},
      {"chunked not last, beside a length",
       post("1.1", "Transfer-Encoding: chunked, identity\r\nContent-Length: 13\r\n", body), 400},
      {"chunked beside a length",
       post("1.1", "Transfer-Encoding: chunked\r\nContent-Length: 13\r\n", chunked_body + "\r\n"),
       400},
      {"a chunk line ending in a bare line feed",
       post("1.1", "Transfer-Encoding: chunked\r\n", "d\n" + body + "\r\n0\r\n\r\n"), 400},
      {"a chunk line of letters",
       post("1.1", "Transfer-Encoding: chunked\r\n", "zz\r\n" + body + "\r\n0\r\n\r\n"), 400},
  };
  // Every case but the well-formed trailer one must be refused, and each reply, refused or not,
  // must still echo the page origin.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = send(c.request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    if (c.status >= 400) {
      EXPECT_NE(reply->body.find("detail"), std::string::npos) << reply->body;
    }
    EXPECT_EQ(reply->header("access-control-allow-origin"), kPage);
  }
  expect_still_serving();
}

// One connection, request after request, as the web view reuses them.
TEST_F(EngineTransport, KeptAliveConnectionServesRequestAfterRequest) {
  // One socket for all steps: each reply, the 404 included, must come without Connection: close,
  // and the next request goes out on the same socket.
  auto s = connect_loopback(engine_->port());
  ReplyReader replies(s);
  struct Step {
    std::string request;
    int status;
  } steps[] = {
      {request_text("GET", "/health"), 200},
      {request_text("GET", "/api/memory/stats", auth_lines()), 200},
      {request_text("GET", "/api/nowhere/at/all", auth_lines()), 404},
      {request_text("POST", "/api/memory/smart-store", auth_lines(),
                    R"({"content":"gardé sur la même connexion"})"),
       200},
      {request_text("GET", "/api/memory/stats", auth_lines()), 200},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request.substr(0, step.request.find('\r')));
    ASSERT_TRUE(send_all(s, step.request));
    auto reply = replies.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, step.status);
    EXPECT_EQ(reply->header("connection").find("close"), std::string::npos);
  }
}

TEST_F(EngineTransport, RepliesAreCompressedOnlyWhereThatPays) {
  auto auth = auth_lines();
  // 40 items of about 80 bytes each, so listing them gives a JSON body over 1 KiB, as the assert
  // below requires.
  std::string items = "[";
  for (int i = 0; i < 40; ++i)
    items += std::string(i ? "," : "") + R"({"content":"souvenir numéro )" + std::to_string(i) +
             R"( pour remplir une réponse de plus d'un kilo-octet"})";
  auto imported =
      send(request_text("POST", "/api/memory/import", auth, R"({"data":)" + items + "]}"));
  ASSERT_TRUE(imported);
  ASSERT_EQ(imported->status, 200);

  auto plain = send(request_text("GET", "/api/memory/list?limit=100", auth));
  ASSERT_TRUE(plain);
  ASSERT_GT(plain->body.size(), 1024u);
  EXPECT_EQ(plain->header("content-encoding"), "");

  // With gzip and br both offered, gzip is expected, and its unpacked bytes must equal the plain
  // reply exactly.
  auto packed = send(
      request_text("GET", "/api/memory/list?limit=100", auth + "Accept-Encoding: gzip, br\r\n"));
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->header("content-encoding"), "gzip");
  EXPECT_EQ(gunzip(packed->body), plain->body);

  // Short replies stay uncompressed even when gzip is accepted.
  for (const char* small : {"/health", "/api/me"}) {
    SCOPED_TRACE(small);
    auto reply = send(request_text("GET", small, auth + "Accept-Encoding: gzip\r\n"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("content-encoding"), "");
  }
}

}  // namespace
}  // namespace vorlo::testing
