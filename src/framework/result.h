#pragma once
// Errors cross component boundaries as values: the error is the text the system reports.
#include <expected>
#include <string>

namespace vorlo::fw {

template <class T = void>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

// Ends the process with a fatal error: message on standard error, non-zero status.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vorlo::fw
