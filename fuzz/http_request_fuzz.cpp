// The HTTP path of `vorlo-core serve`: the input is what a client sends on one connection (one
// request or several in a row). It goes through the engine's own connection code (header and
// body parsing, the gate, every route module on its store, the reply written back) over a local
// socket pair, without a port; the input's end closes the client's sending side, and the target
// waits for the engine to close the connection. Every reply must start with a status line.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cerrno>
#include <cstdint>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "fuzz_home.h"
#include "http/access.h"
#include "http/connection.h"
#include "serve/route_modules.h"

namespace {

namespace net = boost::asio;
using namespace vorlo;

// The Host and token the seeds use: "Host: 127.0.0.1:8765", "Authorization: Bearer <token>".
constexpr int kPort = 8765;
constexpr const char* kToken = "fuzz-token-0123456789abcdef0123456789abcdef";
constexpr size_t kMaxBody = 1 << 20;  // below the engine's 64 MiB, so large bodies stay cheap
constexpr size_t kWorkers = 4;

struct Engine {
  Engine()
      : gate(kToken, {http::kPageOrigin}),
        limit(64),
        workers(kWorkers),
        work(net::make_work_guard(io)),
        context{gate, router, workers, limit, kMaxBody, {}} {
    serve::register_route_modules(router, home.data_dir(), *home.store());
    gate.set_port(kPort);
    io_thread = std::thread([this] { io.run(); });
  }
  ~Engine() {
    work.reset();
    io.stop();
    io_thread.join();
    workers.join();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  fuzz::FuzzHome home;
  http::Router router;
  http::RequestGate gate;
  http::ConnectionLimit limit;
  net::thread_pool workers;
  net::io_context io{1};
  net::executor_work_guard<net::io_context::executor_type> work;
  http::ConnectionContext context;
  std::thread io_thread;
};

Engine& engine() {
  static Engine e;
  return e;
}

// Sends the input and reads what comes back until the engine closes its end.
std::string exchange(int fd, const uint8_t* data, size_t size) {
  std::string received;
  size_t sent = 0;
  bool sending = true;
  if (size == 0) {
    ::shutdown(fd, SHUT_WR);
    sending = false;
  }
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) fuzz::FuzzHome::abort_with("poll failed");
    if (sending && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == size) {
        ::shutdown(fd, SHUT_WR);
        sending = false;
      }
    }
    if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
      char chunk[65536];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        received.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        return received;
      }
    }
  }
}

// Returns once the I/O thread and every worker have finished what they were running. A handler
// that throws closes its connection while the exception unwinds, before the process ends: the
// fault is then charged to this input, not to the next one.
void settle(Engine& e) {
  std::promise<void> io_done;
  net::post(e.io, [&io_done] { io_done.set_value(); });
  io_done.get_future().wait();
  auto all = std::make_shared<std::latch>(kWorkers + 1);
  for (size_t i = 0; i < kWorkers; ++i) net::post(e.workers, [all] { all->arrive_and_wait(); });
  all->arrive_and_wait();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = engine();
  e.home.reset();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    fuzz::FuzzHome::abort_with("socketpair failed");
  int server_fd = fds[0];
  net::post(e.io, [&e, server_fd] {
    net::ip::tcp::socket socket(e.io);
    boost::system::error_code ec;
    socket.assign(net::ip::tcp::v4(), server_fd, ec);
    if (ec) fuzz::FuzzHome::abort_with("assign: " + ec.message());
    http::serve_connection(std::move(socket), e.context);
  });
  std::string reply = exchange(fds[1], data, size);
  ::close(fds[1]);
  settle(e);
  if (!reply.empty() && !reply.starts_with("HTTP/1."))
    fuzz::FuzzHome::abort_with("a reply without a status line: " + reply.substr(0, 80));
  return 0;
}
