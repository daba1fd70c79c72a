/*
 * Copies lines from a pipe into a log file on its own thread. LineReader splits the stream into
 * lines. Each line loses its line end, must be valid UTF-8, and is written back with a single LF.
 * The file is emptied once the running byte count reaches LOG_SIZE_LIMIT. Both descriptors are
 * held by Fd, so every return closes them.
 */
#include "sidecar/log_pump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "base/utf8.h"
#include "sidecar/line_reader.h"

namespace vorlo::sidecar {
namespace {

// Owns one descriptor and closes it on destruction or reset; a negative value holds nothing.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(-1); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void engine_log_pump_thread(int pipe_fd, const std::filesystem::path& log_file) {
  Fd pipe(pipe_fd);
  std::error_code ec;
  std::filesystem::create_directories(log_file.parent_path(), ec);
  // The count starts at the existing file size, so bytes from earlier runs count toward the limit.
  // If the size cannot be read, for example because there is no file yet, ec is set and the count
  // starts at 0.
  const auto size = std::filesystem::file_size(log_file, ec);
  std::uint64_t written = ec ? 0 : size;

  Fd log(::open(log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (log.get() < 0) return;

  LineReader reader(pipe.get());
  std::string line;
  while (reader.read_line(line) == LineReader::Status::Line) {
    strip_line_end(line);
    if (!utf8::is_valid(line)) break;
    // The check runs before the write, so the file can pass the limit by one line. With 2097000
    // bytes written, a 1000-byte line brings the count to 2098001, which is at least 2097152, so
    // the next line empties the file first.
    if (written >= LOG_SIZE_LIMIT) {
      // Emptied, not created: a log removed meanwhile stays removed until the next start.
      const int emptied = ::open(log_file.c_str(), O_WRONLY | O_APPEND | O_TRUNC | O_CLOEXEC);
      if (emptied >= 0) {
        // If the reopen fails, the old descriptor and its count stay, so the next line tries
        // again.
        log.reset(emptied);
        written = 0;
      }
    }
    // Unbuffered: the line, then its LF, each straight to the file.
    if (write_all(log.get(), line) && write_all(log.get(), "\n")) written += line.size() + 1;
  }
}

}  // namespace vorlo::sidecar
