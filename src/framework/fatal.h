#pragma once
#include <string_view>

namespace vorlo::fw {

// Ends the process with a fatal error: message on standard error, non-zero status.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vorlo::fw
