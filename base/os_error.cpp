#include "base/os_error.h"

#include <cstring>

namespace vorlo::base {

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r: the message is in buffer or in static storage, never shared with other threads.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

}  // namespace vorlo::base
