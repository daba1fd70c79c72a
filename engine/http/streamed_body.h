#pragma once
// The parts of a streamed reply, gathered into chunks of about kChunkBytes, gzipped when the
// client takes it and framed for the wire (chunked, or as they are on a connection that ends
// with the body). A worker makes one chunk after the connection has written the one before, so
// only one chunk is held at a time.
#include <memory>
#include <string>

#include "http/gzip.h"
#include "http/router.h"

namespace vorlo::http {

inline constexpr size_t kChunkBytes = 64 * 1024;

class StreamedBody {
 public:
  StreamedBody(BodyProducer producer, bool gzip, bool chunked);

  // Calls the producer until about kChunkBytes are gathered or it has finished.
  std::expected<void, std::string> gather();
  bool finished() const { return finished_; }
  bool gzipped() const { return gzip_ != nullptr; }
  // The gathered bytes as they go on the wire (compressed, framed), leaving none gathered; after
  // the last part, the end of the body with them.
  std::expected<std::string, std::string> take_wire();
  // The gathered bytes as they are: a body that ended within one chunk goes out whole.
  std::string take_plain() { return std::move(gathered_); }

 private:
  BodyProducer producer_;
  std::unique_ptr<GzipStream> gzip_;
  std::string gathered_;
  bool chunked_;
  bool finished_ = false;
};

}  // namespace vorlo::http
