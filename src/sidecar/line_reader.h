#pragma once
// A buffered reader over a descriptor (pipe or socket) that hands out one line at a time.
#include <array>
#include <string>

namespace vorlo::sidecar {

class LineReader {
 public:
  static constexpr size_t kBufferSize = 8 * 1024;
  enum class Status { Line, End, Error };

  explicit LineReader(int fd) : fd_(fd) {}

  // The bytes up to and including the next LF, or up to the end of the stream when no LF comes
  // (Line when at least one byte was read). Interrupted reads are repeated; a broken pipe counts
  // as the end.
  Status read_line(std::string& line);

 private:
  int fd_;
  std::array<char, kBufferSize> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Reads `fd` to its end; on a read error the bytes read until then.
std::string read_to_end(int fd);

// Removes a trailing LF and a CR directly before it.
void strip_line_end(std::string& line);

}  // namespace vorlo::sidecar
