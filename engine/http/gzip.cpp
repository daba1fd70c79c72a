/*
 * Tells from an Accept-Encoding header whether a client takes gzip, and compresses with zlib's
 * deflate in gzip framing. GzipStream owns one deflate state: each write appends its piece
 * sync-flushed, or finished when last. gzip_if_worthwhile makes a single finishing write over a
 * whole body and keeps it only when smaller.
 */
#include "http/gzip.h"

#include <boost/beast/core/string.hpp>

namespace vorlo::http {
namespace {

constexpr int kLevel = Z_BEST_SPEED;  // replies cross the loopback: time matters more than size
// A window of 15 bits, the largest; adding 16 makes zlib write a gzip header and trailer instead
// of its own wrapper.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A zero weight ("q=0", "q=0.0"…) refuses the coding.
bool zero_weight(std::string_view params) {
  auto q = params.find("q=");
  if (q == std::string_view::npos) return false;
  auto value = trim(params.substr(q + 2));
  value = value.substr(0, value.find(';'));
  // Refused only when the value is all zeros and dots: "q=0.000" refuses, "q=0.5" does not, nor
  // does an empty "q=".
  return !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
}

}  // namespace

bool accepts_gzip(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    auto item = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? "" : accept_encoding.substr(comma + 1);
    auto semi = item.find(';');
    auto name = trim(item.substr(0, semi));
    auto params = semi == std::string_view::npos ? "" : item.substr(semi + 1);
    if ((boost::beast::iequals(name, "gzip") || name == "*") && !zero_weight(params)) return true;
  }
  return false;
}

GzipStream::GzipStream() {
  ready_ =
      deflateInit2(&z_, kLevel, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream() {
  if (ready_) deflateEnd(&z_);
}

bool GzipStream::write(std::string_view in, bool last, std::string& out) {
  if (!ready_) return false;
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z_.avail_in = static_cast<uInt>(in.size());
  int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    // Room for the remaining input's bound plus 64 spare bytes; out is grown by that, then shrunk
    // back to what deflate wrote.
    size_t room = deflateBound(&z_, z_.avail_in) + 64;
    size_t start = out.size();
    out.resize(start + room);
    z_.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z_.avail_out = static_cast<uInt>(room);
    int rc = deflate(&z_, flush);
    out.resize(start + room - z_.avail_out);
    if (rc == Z_STREAM_ERROR) {
      ready_ = false;
      return false;
    }
    // A finishing call is done only at Z_STREAM_END; a flush is done once all input is taken with
    // output room left over, otherwise the loop adds room and calls deflate again.
    if (last ? rc == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) return true;
  }
}

void gzip_if_worthwhile(Response& reply, bool client_accepts) {
  auto& body = reply.body();
  if (body.size() < kGzipFrom) return;
  // Vary is set for every body from the threshold up, even when this client refuses gzip, because
  // the encoding then depends on the request.
  reply.insert(boost::beast::http::field::vary, "Accept-Encoding");
  if (!client_accepts) return;
  std::string packed;
  GzipStream gzip;
  if (!gzip.write(body, true, packed) || packed.size() >= body.size()) return;
  body = std::move(packed);
  reply.insert(boost::beast::http::field::content_encoding, "gzip");
}

}  // namespace vorlo::http
