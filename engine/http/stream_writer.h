#pragma once
// Writes a streamed reply through Beast's serializer: the head with the first piece, then each
// piece a worker takes once the one before is out. In HTTP/1.1 the serializer frames them as
// chunks and ends with the last chunk; in HTTP/1.0 they go as they are and the body ends with the
// connection.
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "http/response.h"
#include "http/streamed_body.h"

namespace vorlo::http {

struct StreamedReply {
  Response head;  // status and fields; its body is empty
  std::shared_ptr<StreamedBody> body;
  std::string first;  // the first piece, as it goes out
};

struct StreamOutput {
  boost::beast::tcp_stream& stream;
  boost::asio::thread_pool& workers;
  std::chrono::seconds write_time;
};

// Marks the head as varying by encoding (gzip when the body is) and chunked from HTTP/1.1 on,
// then writes it all; `done` runs on the stream's executor once the last piece is out. A piece
// that cannot be made cuts the body short (the stream is closed); a write that fails drops the
// reply, `done` included.
void write_streamed(StreamOutput out, StreamedReply reply, bool keep_alive,
                    std::function<void()> done);

}  // namespace vorlo::http
