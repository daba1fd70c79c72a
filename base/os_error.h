#pragma once
// The text of an operating-system error: the system's message, then " (os error N)". Safe to call
// from any thread.
#include <string>
#include <system_error>

namespace vorlo::base {

std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

}  // namespace vorlo::base
