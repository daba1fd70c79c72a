/*
 * Reads a whole file into a string with POSIX calls, sorting open failures into Missing or
 * Unreadable and read failures into Unreadable, each with the system's error text.
 */
#include "base/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"

namespace vorlo::base {

Result<std::string, Error<ReadFailure>> read_file_text(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is copied at once, before any other call can change it.
    const int error = errno;
    return fail(
        error == ENOENT || error == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable,
        os_error_text(error));
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read is retried; only other errors close the descriptor and fail.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(ReadFailure::Unreadable, os_error_text(error));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace vorlo::base
