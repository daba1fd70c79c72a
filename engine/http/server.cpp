#include "http/server.h"

#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "base/os_error.h"
#include "http/connection.h"
#include "http/connection_limit.h"
#include "http/request_gate.h"

namespace vorlo::http {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr size_t kSpareDescriptors = 256;  // the store, logs, the cloud client…
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

// Each connection takes a descriptor: let the process have enough for the connection cap.
void raise_descriptor_limit(size_t wanted) {
  // Only the soft limit is raised, never past the hard one. With a hard limit of 1024 and 4096 +
  // 256 wanted, the soft limit becomes 1024. Failures of getrlimit or setrlimit are ignored.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlim_t target = std::min<rlim_t>(limit.rlim_max, wanted);
  if (limit.rlim_cur >= target) return;
  limit.rlim_cur = target;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

struct ApiServer::Impl {
  // Members are built in declaration order, so config exists before gate and limit read it.
  // Likewise gate, limit and workers exist before context, declared last, takes them.
  Impl(Router r, ServerConfig c)
      : router(std::move(r)),
        config(std::move(c)),
        gate(config.token, config.allowed_origins),
        limit(config.max_connections),
        workers(config.threads),
        context{gate,
                router,
                workers,
                limit,
                config.max_body_bytes,
                {.body = config.body_timeout},
                config.spool_dir} {}

  void accept() {
    // Each completion schedules the next accept, so only one is pending at a time;
    // operation_aborted ends the loop.
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted) return;
      // When descriptors or memory run out and evicting the oldest idle connection frees one, the
      // accept is retried at once, as it is for any other error.
      if (!ec) {
        serve_connection(std::move(socket), context);
      } else if ((ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
                  ec == net::error::no_memory) &&
                 !limit.evict_oldest_idle()) {
        // Nothing to give back: try again in a moment rather than spin.
        retry.expires_after(kAcceptRetry);
        retry.async_wait([this](boost::system::error_code e) {
          if (!e) accept();
        });
        return;
      }
      accept();
    });
  }

  Router router;
  ServerConfig config;
  RequestGate gate;
  ConnectionLimit limit;     // outlives the connections
  net::io_context io{1};     // one I/O thread: the one in listen()
  net::thread_pool workers;  // stops before io goes: its queued work may hold connections
  tcp::acceptor acceptor{io};
  net::steady_timer retry{io};
  ConnectionContext context;
};

ApiServer::ApiServer(Router router, ServerConfig config)
    : impl_(std::make_unique<Impl>(std::move(router), std::move(config))) {
  // The readiness callback is handed over only when one was given; otherwise the gate keeps its
  // own default.
  if (impl_->config.ready) impl_->gate.set_readiness(impl_->config.ready);
}

ApiServer::~ApiServer() = default;

Result<int> ApiServer::bind(int port) {
  // The limit is raised before the socket opens, so the accept loop can reach max_connections
  // without running out of descriptors.
  raise_descriptor_limit(impl_->config.max_connections + kSpareDescriptors);
  auto& acceptor = impl_->acceptor;
  boost::system::error_code ec;
  tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  // Reading the acceptor's own port turns port 0 into the one the system chose. An error anywhere
  // from open to local_endpoint lands in ec.
  int bound = ec ? 0 : acceptor.local_endpoint(ec).port();
  if (ec || bound <= 0) {
    return fail("impossible d'écouter sur 127.0.0.1:" + std::to_string(port) + " : " +
                base::os_error_text(ec));
  }
  impl_->gate.set_port(bound);
  return bound;
}

void ApiServer::listen() {
  impl_->accept();
  impl_->io.run();
  // run() returns after stop(); the workers are stopped and joined here, before Impl is destroyed.
  impl_->workers.stop();
  impl_->workers.join();
}

void ApiServer::stop() { impl_->io.stop(); }

}  // namespace vorlo::http
