// The health probe against a one-shot local server that answers with canned bytes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <thread>

#include "sidecar/health_probe.h"

namespace vorlo::sidecar {
namespace {

using namespace std::chrono_literals;

// Short timings keep the silent-server case, which waits until the probe gives up, brief.
const HealthProbeTimings kShort{200ms, 300ms};

// Binding with port 0 lets the kernel pick a free loopback port, which getsockname reads back; the
// socket is bound but not yet listening.
int bound_socket(std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof address;
  // EXPECT rather than ASSERT because gtest's fatal assertions need a void function.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
  *port = ntohs(address.sin_port);
  return fd;
}

// Accepts one connection, reads the request head, writes `reply` (none: stays silent) and closes.
class OneShotServer {
 public:
  // Listening before the thread starts lets the probe's connection queue even if accept has not
  // run yet.
  explicit OneShotServer(std::optional<std::string> reply) {
    listener_ = bound_socket(&port_);
    ::listen(listener_, 1);
    thread_ = std::thread([this, reply = std::move(reply)] {
      // If the destructor shuts the listener down before any connection, accept returns an error
      // and the thread ends.
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::string request;
      char buf[256];
      // Reading stops at the blank line ending the head, or early on close or error with whatever
      // arrived.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      // Published before replying, so request() gets the probe's bytes whichever reply follows.
      request_.set_value(request);
      // An empty string writes nothing and closes, which the probe sees as a connection closed
      // without a byte.
      if (reply) {
        (void)::write(fd, reply->data(), reply->size());
      } else {
        char sink;
        (void)::read(fd, &sink, 1);  // until the probe gives up and closes
      }
      ::close(fd);
    });
  }
  // Shutdown unblocks a pending accept and the join comes before close, so the thread never uses a
  // closed descriptor.
  ~OneShotServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  // Blocks until the thread has read the request; the future can be taken once, so call this once
  // per server.
  std::string request() { return request_.get_future().get(); }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::promise<std::string> request_;
  std::thread thread_;
};

struct ReplyCase {
  const char* name;
  std::optional<std::string> reply;
  bool healthy;
};

class HealthReply : public ::testing::TestWithParam<ReplyCase> {};

// Checks both the verdict and the exact bytes of the probe's request.
TEST_P(HealthReply, FirstLineDecides) {
  OneShotServer server(GetParam().reply);
  EXPECT_EQ(check_engine_health(server.port(), kShort), GetParam().healthy);
  EXPECT_EQ(server.request(),
            "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// The expected verdicts put the decision on the first line: a 200 in its reason phrase counts, one
// on a later line does not, and invalid UTF-8 there is unhealthy.
INSTANTIATE_TEST_SUITE_P(
    Probe, HealthReply,
    ::testing::Values(
        ReplyCase{"ok_with_headers_and_body",
                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", true},
        ReplyCase{"http10_without_lf_then_close", "HTTP/1.0 200", true},
        ReplyCase{"not_found", "HTTP/1.1 404 Not Found\r\n\r\n", false},
        ReplyCase{"unavailable", "HTTP/1.1 503 Service Unavailable\r\n\r\n", false},
        ReplyCase{"200_only_in_reason_phrase", "HTTP/1.1 500 Code 200\r\n\r\n", true},
        ReplyCase{"200_only_after_first_line", "HTTP/1.1 500 Oops\r\nX: 200\r\n\r\n", false},
        ReplyCase{"invalid_utf8_first_line", "HTTP/1.1 200 \xff\xfe\r\n\r\n", false},
        ReplyCase{"closed_without_a_byte", std::string(), false},
        ReplyCase{"silent_until_receive_timeout", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HealthProbe, NothingListeningIsUnhealthy) {
  std::uint16_t port = 0;
  ::close(bound_socket(&port));  // a port that was just free
  EXPECT_FALSE(check_engine_health(port, kShort));
}

TEST(HealthProbe, PortZeroIsUnhealthy) { EXPECT_FALSE(check_engine_health(0, kShort)); }

}  // namespace
}  // namespace vorlo::sidecar
