/*
 * Makes one HTTP request to the engine on the loopback address, with a bounded connect and bounded
 * send and receive, and judges health from the first reply line alone. The Socket wrapper closes
 * the descriptor on each return.
 */
#include "sidecar/health_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "sidecar/line_reader.h"

namespace vorlo::sidecar {
namespace {

constexpr std::string_view kHealthRequest =
    "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

class Socket {
 public:
  // fd_ is -1 when socket fails; check_engine_health tests that before any use.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

bool connect_within(int fd, const sockaddr_in& address, std::chrono::milliseconds limit) {
  // Non-blocking, connect returns EINPROGRESS at once instead of waiting for the system's own
  // connect timeout; blocking mode returns before poll so later send and recv follow the SO_*TIMEO
  // limits.
  if (!set_blocking(fd, false)) return false;
  const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno != EINPROGRESS) return false;
  if (!set_blocking(fd, true)) return false;
  if (rc == 0) return true;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  // 0 means the limit passed before the socket became writable; writable only means the attempt
  // finished, so SO_ERROR tells success from refusal.
  if (ready <= 0) return false;
  int error = 0;
  socklen_t len = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

void set_timeout(int fd, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  // Example: 1250 ms becomes 1 s and 250000 µs.
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE; a zero return ends
    // the loop as failure rather than spinning.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool check_engine_health(std::uint16_t port, const HealthProbeTimings& timings) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr) != 1) return false;

  Socket socket;
  if (socket.fd() < 0 || !connect_within(socket.fd(), address, timings.connect)) return false;
  set_timeout(socket.fd(), SO_RCVTIMEO, timings.send_receive);
  set_timeout(socket.fd(), SO_SNDTIMEO, timings.send_receive);
  if (!send_all(socket.fd(), kHealthRequest)) return false;

  LineReader reader(socket.fd());
  std::string line;
  if (reader.read_line(line) == LineReader::Status::Error) return false;
  // A status line such as "HTTP/1.1 200 OK" passes; any other status or a line that is not UTF-8
  // fails.
  return utf8::is_valid(line) && line.find(" 200") != std::string::npos;
}

}  // namespace vorlo::sidecar
