#include "http/stream_writer.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include "core/log.h"

namespace vorlo::http {
namespace {

namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using boost::beast::error_code;

class StreamWriter : public std::enable_shared_from_this<StreamWriter> {
 public:
  StreamWriter(StreamOutput out, StreamedReply reply, bool keep_alive, std::function<void()> done)
      : out_(out),
        body_(std::move(reply.body)),
        message_(std::move(reply.head.base())),
        done_(std::move(done)) {
    message_.insert(bhttp::field::vary, "Accept-Encoding");
    if (body_->gzipped()) message_.set(bhttp::field::content_encoding, "gzip");
    if (message_.version() >= 11) message_.chunked(true);
    message_.keep_alive(keep_alive);
    piece_ = std::move(reply.first);
  }

  // Hands the current piece to the serializer and writes what it makes of it (with the head
  // the first time).
  void write() {
    auto& body = message_.body();
    body.data = piece_.empty() ? nullptr : piece_.data();
    body.size = piece_.size();
    body.more = !body_->finished();
    out_.stream.expires_after(out_.write_time);
    bhttp::async_write(out_.stream, serializer_,
                       [self = shared_from_this()](error_code ec, size_t) {
                         if (ec && ec != bhttp::error::need_buffer)
                           return;  // gone, timed out or evicted
                         if (self->serializer_.is_done()) {
                           self->piece_ = std::string();
                           return self->done_();
                         }
                         net::post(self->out_.workers, [self] { self->take_next(); });
                       });
  }

 private:
  // On a worker: the next piece, then back to the stream's executor to write it.
  void take_next() {
    auto piece = body_->next_piece();
    net::post(out_.stream.get_executor(),
              [self = shared_from_this(), piece = std::move(piece)]() mutable {
                if (!piece) {
                  // The head is out: all that is left is to cut the body short.
                  core::log_line("réponse interrompue : " + piece.error());
                  return self->out_.stream.close();
                }
                self->piece_ = std::move(*piece);
                self->write();
              });
  }

  StreamOutput out_;
  std::shared_ptr<StreamedBody> body_;
  bhttp::response<bhttp::buffer_body> message_;
  bhttp::response_serializer<bhttp::buffer_body> serializer_{message_};
  std::string piece_;
  std::function<void()> done_;
};

}  // namespace

void write_streamed(StreamOutput out, StreamedReply reply, bool keep_alive,
                    std::function<void()> done) {
  std::make_shared<StreamWriter>(out, std::move(reply), keep_alive, std::move(done))->write();
}

}  // namespace vorlo::http
