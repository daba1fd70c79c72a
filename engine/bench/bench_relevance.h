#pragma once
// The relevance benchmark: facts planted as the oldest memories of the benchmark's store (under
// every distractor, which shares their common words), and natural questions about them worded
// otherwise (plurals, conjugations, missing accents, French and English sentences, a one-letter
// typo). Prints recall@8 and the mean reciprocal rank, per class and overall.
#include <string>
#include <vector>

#include "bench/bench_engine.h"
#include "store/memories.h"

namespace vorlo::bench {

// The facts, to insert before any distractor ("fact-<n>").
std::vector<store::Memory> relevance_facts();

// Asks every question through /memory/search and prints the figures.
void measure_relevance(EngineProcess& engine);

}  // namespace vorlo::bench
