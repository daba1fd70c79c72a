/*
 * Turns a producer's parts into pieces of about kChunkBytes, gzipped when asked. gather and
 * take_encoded run their work through guarded, so an exception from the producer or the compressor
 * becomes an error Result. next_piece chains the two, and finished_ is set once the producer
 * returns false.
 */
#include "http/streamed_body.h"

#include "core/log.h"

namespace vorlo::http {
namespace {

template <class Step>
auto guarded(const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    return fail("erreur interne : " + core::current_exception_text());
  }
}

}  // namespace

StreamedBody::StreamedBody(BodyProducer producer, bool gzip)
    : producer_(std::move(producer)), gzip_(gzip ? std::make_unique<GzipStream>() : nullptr) {}

Result<> StreamedBody::gather() {
  return guarded([this] { return gather_unguarded(); });
}

Result<std::string> StreamedBody::take_encoded() {
  return guarded([this] { return take_unguarded(); });
}

Result<std::string> StreamedBody::next_piece() {
  TRY(gather());
  return take_encoded();
}

Result<> StreamedBody::gather_unguarded() {
  // One producer call may add more than kChunkBytes; the loop only stops calling once that size is
  // reached, so a piece can be larger.
  while (!finished_ && gathered_.size() < kChunkBytes) {
    finished_ = !TRY(producer_(gathered_));
  }
  if (finished_) producer_ = nullptr;  // what it holds (a store lease…) goes back at once
  return {};
}

Result<std::string> StreamedBody::take_unguarded() {
  if (!gzip_) return std::exchange(gathered_, std::string());
  std::string packed;
  if (!gzip_->write(gathered_, finished_, packed)) return fail("échec de la compression gzip");
  gathered_.clear();
  return packed;
}

}  // namespace vorlo::http
