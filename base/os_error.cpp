#include "base/os_error.h"

#include <cstring>

namespace vorlo::base {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

}  // namespace vorlo::base
