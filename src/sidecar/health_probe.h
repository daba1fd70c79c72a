#pragma once
// One health request to the local engine: does it answer GET /health with a 200 line right now?
#include <chrono>
#include <cstdint>

namespace vorlo::sidecar {

// The probe's limits. The defaults are the program's; tests shorten them.
struct HealthProbeTimings {
  std::chrono::milliseconds connect = std::chrono::milliseconds(200);
  std::chrono::milliseconds send_receive = std::chrono::milliseconds(800);
};

// True when the first reply line from 127.0.0.1:port is valid UTF-8 and contains " 200". Blocks
// for at most the connect limit plus the send and receive limits; closes its socket on every path.
bool check_engine_health(std::uint16_t port, const HealthProbeTimings& timings = {});

}  // namespace vorlo::sidecar
