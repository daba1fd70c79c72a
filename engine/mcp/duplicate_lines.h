#pragma once
// The recorded duplicates as text for an assistant (memory_duplicates, memory_whats_up).
#include <string>
#include <vector>

#include "store/memory_duplicates.h"

namespace vorlo::mcp {

// "N group(s) of duplicates (M copies), nothing merged:" and one line per group: the keeper's id,
// its copies' ids and the text.
std::string duplicate_lines(const store::duplicates::Summary& summary,
                            const std::vector<store::duplicates::Group>& groups);

}  // namespace vorlo::mcp
