/*
 * Prints the message on standard error and ends the process at once, skipping exit handlers.
 */
#include "framework/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vorlo::fw {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace vorlo::fw
