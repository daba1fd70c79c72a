// Who may talk to the engine: the token, the loopback Host, and CORS for the page's origin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine_fixture.h"

namespace vorlo::testing {
namespace {

// One engine process and its home folder are shared by every test in this suite; both are created
// once before the first test and deleted after the last, the engine first so it stops before its
// folder goes.
class EngineGuards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir();
    engine_ = new EngineProcess(home_->path(), {"http://127.0.0.1:5173, http://localhost:4000"});
  }
  static void TearDownTestSuite() {
    delete engine_;
    delete home_;
  }
  static TempDir* home_;
  static EngineProcess* engine_;
};
TempDir* EngineGuards::home_ = nullptr;
EngineProcess* EngineGuards::engine_ = nullptr;

// Gives a value of the named reply header, or an empty string when it is absent, so a test checks
// that a header is missing by comparing with "".
std::string header(const httplib::Headers& h, const std::string& name) {
  auto it = h.find(name);
  return it == h.end() ? "" : it->second;
}

TEST_F(EngineGuards, TokenIsRequiredUnderBothTrees) {
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::string> authorization;  // none: no header
    int status;
  } cases[] = {
      {"no token", "/api/me", std::nullopt, 401},
      {"wrong token", "/api/me", "Bearer 0000", 401},
      {"not a bearer", "/api/me", "Basic abc", 401},
      {"right token, another scheme", "/api/me", "Basic " + engine_->token(), 401},
      {"cloud: not the reserved 401", "/cloud/me", "Bearer nope", 403},
      {"health needs none", "/health", std::nullopt, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers h;
    if (c.authorization) h.emplace("Authorization", *c.authorization);
    auto a = engine_->call("GET", c.path, "", h);
    EXPECT_EQ(a.status, c.status);
    // Every refused request must still carry a JSON body whose detail field is a string.
    if (c.status >= 400) {
      EXPECT_TRUE(a.body["detail"].is_string());
    }
  }
  // The fixture's plain call is expected to reach /api/me with 200, so the 401s above come from
  // each case's headers and not from the route.
  EXPECT_EQ(engine_->call("GET", "/api/me").status, 200);
}

TEST_F(EngineGuards, PreflightFromAnAllowedOriginNeedsNoToken) {
  // Both the page origin and a listed origin must get the preflight answered with no Authorization
  // header, since the preflight carries none.
  for (const char* origin : {"vorlo://localhost", "http://127.0.0.1:5173"}) {
    SCOPED_TRACE(origin);
    auto a = engine_->call(
        "OPTIONS", "/api/memory/list?limit=6&sort_by=date", "",
        httplib::Headers{{"Origin", origin},
                         {"Access-Control-Request-Method", "GET"},
                         {"Access-Control-Request-Headers", "authorization,content-type"}});
    EXPECT_EQ(a.status, 204);
    EXPECT_EQ(header(a.headers, "Access-Control-Allow-Origin"), origin);
    auto allow = header(a.headers, "Access-Control-Allow-Headers");
    EXPECT_NE(allow.find("authorization"), std::string::npos);
    EXPECT_NE(allow.find("content-type"), std::string::npos);
    auto methods = header(a.headers, "Access-Control-Allow-Methods");
    for (const char* m : {"GET", "POST", "DELETE"}) EXPECT_NE(methods.find(m), std::string::npos);
  }
}

// Error replies to the page carry the CORS header too; without it the page could not read the 401
// or 404 and would see only a failed fetch.
TEST_F(EngineGuards, ErrorRepliesToTheAllowedOriginCarryCors) {
  auto unauthorised =
      engine_->call("GET", "/api/me", "", httplib::Headers{{"Origin", "vorlo://localhost"}});
  EXPECT_EQ(unauthorised.status, 401);
  EXPECT_EQ(header(unauthorised.headers, "Access-Control-Allow-Origin"), "vorlo://localhost");

  auto h = engine_->auth();
  h.emplace("Origin", "vorlo://localhost");
  auto missing = engine_->call("DELETE", "/api/memory/none", "", h);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(header(missing.headers, "Access-Control-Allow-Origin"), "vorlo://localhost");
}

TEST_F(EngineGuards, ForeignOriginGetsNoCorsHeaders) {
  auto h = engine_->auth();
  h.emplace("Origin", "https://evil.example");
  auto a = engine_->call("GET", "/api/me", "", h);
  // An authorised request from a foreign origin is still answered, but with no
  // Access-Control-Allow-Origin, so a browser on that origin cannot read the reply.
  EXPECT_EQ(header(a.headers, "Access-Control-Allow-Origin"), "");
  auto pre = engine_->call("OPTIONS", "/api/me", "",
                           httplib::Headers{{"Origin", "https://evil.example"},
                                            {"Access-Control-Request-Method", "GET"}});
  EXPECT_GE(pre.status, 400);
  EXPECT_EQ(header(pre.headers, "Access-Control-Allow-Origin"), "");
  EXPECT_EQ(header(pre.headers, "Access-Control-Allow-Headers"), "");
}

TEST_F(EngineGuards, HostMustBeLoopback) {
  std::string port = std::to_string(engine_->port());
  struct Case {
    std::string host;
    bool accepted;
  } cases[] = {{"127.0.0.1", true},
               {"127.0.0.1:" + port, true},
               {"localhost:" + port, true},
               {"evil.example", false},
               {"evil.example:" + port, false},
               {"127.0.0.1:1", false},
               {"127.0.0.1.evil.example", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    auto h = engine_->auth();
    h.emplace("Host", c.host);
    auto a = engine_->call("GET", "/api/me", "", h);
    EXPECT_EQ(a.status == 200, c.accepted) << a.status;
    if (!c.accepted) {
      EXPECT_EQ(a.status, 403);
    }
  }
}

int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The shell's probe: these exact bytes on a fresh connection, and only the first line read.
// Connections the page keeps open and idle must not hold it up.
TEST_F(EngineGuards, ShellHealthProbeGets200) {
  std::vector<int> idle;
  idle.reserve(8);
  // Eight connections that never send a byte stay open across the probe, and the probe must be
  // answered while they sit idle.
  for (int i = 0; i < 8; ++i) idle.push_back(connect_loopback(engine_->port()));
  int fd = connect_loopback(engine_->port());
  ASSERT_GE(fd, 0);
  // 800 ms: a recv that waits longer returns -1 and ends the read loop, so a stalled engine shows
  // as a missing status line instead of a hung test.
  timeval limit{0, 800 * 1000};  // the probe's receive limit
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string probe = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // The probe is pinned to its exact 60 bytes, so any edit to the text above shows up here.
  ASSERT_EQ(probe.size(), 60u);
  ASSERT_EQ(::send(fd, probe.data(), probe.size(), 0), 60);
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  ::close(fd);
  for (int i : idle) ::close(i);
  // Only the status line is checked; with no newline in the reply, npos makes substr keep the
  // whole reply.
  auto first = reply.substr(0, reply.find('\n'));
  EXPECT_NE(first.find(" 200"), std::string::npos) << first;
}

}  // namespace
}  // namespace vorlo::testing
