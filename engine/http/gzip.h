#pragma once
// gzip for replies, used only where it pays: the client takes it and the body is not tiny.
#include <zlib.h>

#include <string>
#include <string_view>

#include "http/response.h"

namespace vorlo::http {

// Smaller bodies go out as they are: compressing them costs more than it saves.
inline constexpr size_t kGzipFrom = 1024;

// True when an Accept-Encoding header takes gzip (not with q=0).
bool accepts_gzip(std::string_view accept_encoding);

// One gzip stream (zlib's deflate state, released with it).
class GzipStream {
 public:
  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Appends the compressed form of `in` to `out`, flushed so that the client can decode it
  // at once; `last` ends the stream. False when zlib fails (the stream is then unusable).
  bool write(std::string_view in, bool last, std::string& out);

 private:
  z_stream z_{};
  bool ready_ = false;
};

// Compresses a whole body in place when that pays; marks the reply as varying by encoding.
void gzip_if_worthwhile(Response& reply, bool client_accepts);

}  // namespace vorlo::http
