#pragma once
// One client connection on the I/O thread. It reads each request's header under a time limit,
// lets the gate answer what it answers at once (refusals, preflights, /health), reads the body
// within the body limit (a body it cannot take whole is answered with a status while the
// client still listens), runs the route on a worker, writes the reply in one go (or streamed in
// chunks), then waits for the next request on the same connection.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <memory>

#include "http/connection_limit.h"
#include "http/request_gate.h"
#include "http/router.h"

namespace vorlo::http {

struct ConnectionTimeouts {
  std::chrono::seconds idle{75};  // between requests: past the clients' own idle limit
  std::chrono::seconds header{10};
  // Reading a body: the whole of an ordinary one; for one taken as a file, each kBodyProgress
  // bytes, so that a large body takes what its size needs while a stalled one still ends.
  std::chrono::seconds body{60};
  std::chrono::seconds write{30};
  std::chrono::seconds linger{2};  // reading what a client still sends after a final reply
};

// What every connection of a server shares; outlives them.
struct ConnectionContext {
  const RequestGate& gate;
  const Router& router;
  boost::asio::thread_pool& workers;
  ConnectionLimit& limit;
  size_t max_body_bytes;
  ConnectionTimeouts timeouts;
  std::filesystem::path spool_dir;  // bodies taken as files (empty: the temporary folder)
};

inline constexpr size_t kBodyProgress = 64 * 1024;

// Starts serving an accepted socket; the connection keeps itself alive while it has work.
void serve_connection(boost::asio::ip::tcp::socket socket, ConnectionContext& context);

}  // namespace vorlo::http
