#pragma once
// The managed engine state: one mutex around the optional engine record.
#include <mutex>
#include <optional>

#include "sidecar/engine.h"

namespace vorlo::shell {

struct EngineState {
  std::mutex mutex;
  std::optional<sidecar::Engine> engine;
};

}  // namespace vorlo::shell
