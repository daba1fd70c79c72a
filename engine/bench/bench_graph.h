#pragma once
// The graph's reply as the dashboard asks for it (limit 1,000): plain and gzipped, a burst of
// requests across several of the engine's quiet-time passes, the first request after a quiet
// time, and the resident memory once quiet.
#include "bench/bench_engine.h"

namespace vorlo::bench {

void measure_graph(EngineProcess& e, int rounds);

}  // namespace vorlo::bench
