#pragma once
// The parts of a streamed reply, gathered into pieces of about kChunkBytes and gzipped when the
// client takes it. A worker makes one piece after the connection has written the one before, so
// only one piece is held at a time. What the producer or the compression throws is an error like
// the ones they return, so that it ends that reply only.
#include <memory>
#include <string>

#include "base/result.h"
#include "http/gzip.h"
#include "http/router.h"

namespace vorlo::http {

inline constexpr size_t kChunkBytes = 64 * 1024;

class StreamedBody {
 public:
  StreamedBody(BodyProducer producer, bool gzip);

  // Calls the producer until about kChunkBytes are gathered or it has finished.
  Result<> gather();
  bool finished() const { return finished_; }
  bool gzipped() const { return gzip_ != nullptr; }
  // The gathered bytes as they go out (compressed when gzipped), leaving none gathered; after
  // the last part, with the end of the compressed stream.
  Result<std::string> take_encoded();
  // gather(), then take_encoded().
  Result<std::string> next_piece();
  // The gathered bytes as they are: a body that ended within one piece goes out whole.
  std::string take_plain() { return std::move(gathered_); }

 private:
  Result<> gather_unguarded();
  Result<std::string> take_unguarded();

  BodyProducer producer_;
  std::unique_ptr<GzipStream> gzip_;
  std::string gathered_;
  bool finished_ = false;
};

}  // namespace vorlo::http
