#include "http/streamed_body.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/chunk_encode.hpp>

#include "base/result.h"

namespace vorlo::http {

StreamedBody::StreamedBody(BodyProducer producer, bool gzip, bool chunked)
    : producer_(std::move(producer)),
      gzip_(gzip ? std::make_unique<GzipStream>() : nullptr),
      chunked_(chunked) {}

std::expected<void, std::string> StreamedBody::gather() {
  while (!finished_ && gathered_.size() < kChunkBytes) {
    finished_ = !TRY(producer_(gathered_));
  }
  if (finished_) producer_ = nullptr;  // what it holds (a store lease…) goes back at once
  return {};
}

std::expected<std::string, std::string> StreamedBody::take_wire() {
  std::string data;
  if (gzip_) {
    if (!gzip_->write(gathered_, finished_, data)) {
      return std::unexpected<std::string>("échec de la compression gzip");
    }
  } else {
    data = std::move(gathered_);
  }
  gathered_.clear();
  if (!chunked_) return data;
  namespace bhttp = boost::beast::http;
  std::string wire;
  if (!data.empty()) {
    wire = boost::beast::buffers_to_string(bhttp::make_chunk(boost::asio::buffer(data)));
  }
  if (finished_) wire += boost::beast::buffers_to_string(bhttp::make_chunk_last());
  return wire;
}

}  // namespace vorlo::http
