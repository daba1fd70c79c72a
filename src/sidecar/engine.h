#pragma once
// The engine record: the running engine process, its local token and its port.
#include <cstdint>
#include <string>

#include "platform/child_process.h"

namespace vorlo::sidecar {

struct Engine {
  platform::ChildProcess child;  // owns the process; dropping the record releases it
  std::string token;             // trimmed, never empty
  std::uint16_t port = 0;        // never 0
};

}  // namespace vorlo::sidecar
