/*
 * Implements a line reader that keeps its position in a fixed buffer between calls, plus two
 * helpers that stand alone. read_line first serves bytes that are already buffered and calls
 * read() only once they are used up, so one line can span several refills. pos_ and len_ carry
 * whatever follows an LF over to the next call.
 */
#include "sidecar/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlo::sidecar {

LineReader::Status LineReader::read_line(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ < len_) {
      const char* start = buffer_.data() + pos_;
      const void* lf = std::memchr(start, '\n', len_ - pos_);
      // The bytes through the LF, or every remaining buffered byte when there is none. For
      // example, with pos_ 0, len_ 10 and an LF at index 3, take is 4 and pos_ becomes 4.
      const size_t take = lf ? static_cast<const char*>(lf) - start + 1 : len_ - pos_;
      line.append(start, take);
      pos_ += take;
      if (lf) return Status::Line;
    }
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EPIPE) return Status::Error;
    // Reached at end of stream or on EPIPE. A last line without an LF still returns Line, and the
    // next call reads again and gets End.
    if (n <= 0) return line.empty() ? Status::End : Status::Line;
    pos_ = 0;
    len_ = static_cast<size_t>(n);
  }
}

std::string read_to_end(int fd) {
  std::string out;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // An error and the end of the stream both return what was collected, so a caller cannot tell
    // them apart.
    if (n <= 0) return out;
    out.append(chunk, static_cast<size_t>(n));
  }
}

void strip_line_end(std::string& line) {
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
}

}  // namespace vorlo::sidecar
