#pragma once
// Waits for a condition that something outside the test makes true (a file written, a process
// ended, a log line), looking again every few milliseconds. The bound only ends a wait that is
// failing anyway, so it is wide enough for a slow or loaded machine.
#include <chrono>
#include <thread>

namespace vorlo::testing {

inline constexpr std::chrono::milliseconds kEventBound = std::chrono::seconds(60);

template <class Condition>
bool wait_until(Condition&& condition, std::chrono::milliseconds bound = kEventBound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vorlo::testing
