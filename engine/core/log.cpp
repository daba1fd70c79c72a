/*
 * Writes engine log lines to standard error, each as one loop of writes under a lock so that lines
 * do not mix. It also turns the exception being handled into text.
 */
#include "core/log.h"

#include <unistd.h>

#include <exception>
#include <mutex>

#include "base/utf8.h"

namespace vorlo::core {

void log_line(std::string_view text) {
  static std::mutex mu;
  std::string line = "vorlo-core: " + utf8::make_valid(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line.push_back('\n');
  std::lock_guard lock(mu);
  size_t off = 0;
  while (off < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + off, line.size() - off);
    // A failed write drops the rest of the line; a short write continues from where it stopped.
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "exception";
  }
}

}  // namespace vorlo::core
