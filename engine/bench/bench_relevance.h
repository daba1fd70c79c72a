#pragma once
// The relevance benchmark: facts planted as the oldest memories of the benchmark's store, newer
// distractors spread through the whole store that hold the facts' own words (all but what sets
// the fact apart: a distractor never answers the question), and natural questions about the
// facts worded otherwise (plurals, conjugations, missing accents, French and English sentences,
// typos, long questions full of common words, a word of the project's name). Prints recall@8
// and the mean reciprocal rank, per class and overall, of the engine and of bm25 over the same
// index.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_engine.h"
#include "store/memories.h"

namespace vorlo::bench {

// The facts, to insert before any other memory ("fact-<n>").
std::vector<store::Memory> relevance_facts();

struct Distractor {
  std::string content;
  std::string project;  // empty: the corpus chooses
};
// The distractor numbered n: one of a fact's, its words varied by `seed`.
Distractor relevance_distractor(size_t n, uint64_t seed);

// Asks every question through /memory/search and of bm25 on the store, and prints the figures.
void measure_relevance(EngineProcess& engine, const std::filesystem::path& home);

}  // namespace vorlo::bench
