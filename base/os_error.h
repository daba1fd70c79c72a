#pragma once
// The text of an operating-system error: the system's message, then " (os error N)". Safe to call
// from any thread.
#include <string>

namespace vorlo::base {

std::string os_error_text(int code);

}  // namespace vorlo::base
