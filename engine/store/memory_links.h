#pragma once
// The woven links between memories (tables of upkeep/upkeep_schema.cpp): each memory's chosen
// closest memories, and whether they were computed from its current text.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "store/db.h"

namespace vorlo::store::links {

struct Link {
  int64_t target;
  double weight;
  bool operator==(const Link&) const = default;
};

// The links `source` chose, the strongest first.
Result<std::vector<Link>> chosen_by(Db& db, int64_t source);
// Replaces the links `source` chose and marks it woven.
Result<void> replace(Db& db, int64_t source, const std::vector<Link>& chosen);

// The pairs among `seqs` that are linked (either end having chosen the other), as positions in
// `seqs`, each pair once, in the order of their first end.
Result<std::vector<std::pair<size_t, size_t>>> among(Db& db, std::span<const int64_t> seqs);

// The live memories linked to `seq` (either way), the strongest first, at most `limit`.
Result<std::vector<int64_t>> linked(Db& db, int64_t seq, int limit);

// Live memories after `after` (by seq) not woven since their text last changed, at most `limit`.
Result<std::vector<int64_t>> unwoven(Db& db, int64_t after, int limit);
// Live woven memories after `after`, at most `limit` (the job's rolling refresh).
Result<std::vector<int64_t>> woven(Db& db, int64_t after, int limit);

}  // namespace vorlo::store::links
