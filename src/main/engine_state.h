#pragma once
// The managed engine state: one mutex around the optional engine record.
#include <cstdint>
#include <mutex>
#include <optional>

#include "sidecar/engine.h"

namespace vorlo::shell {

struct EngineState {
  std::mutex mutex;
  std::optional<sidecar::Engine> engine;
  // Counts the records stored by engine start threads; a watchdog watches only its own start's
  // records, so a retried start leaves one engine and one watchdog.
  std::uint64_t generation = 0;
  // Set by the exit path: an engine that comes up from then on is stopped at once, never stored.
  bool exiting = false;
};

}  // namespace vorlo::shell
