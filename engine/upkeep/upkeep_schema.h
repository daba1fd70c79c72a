#pragma once
// The tables of the upkeep and the nightly job: the woven links between memories, the recorded
// duplicates, when each memory arrived and was last consulted, which memories a consolidation
// replaced, and the jobs' runs and cursors.
#include "store/migrations.h"

namespace vorlo::upkeep {

void register_upkeep_schema(store::MigrationRegistry& registry);

}  // namespace vorlo::upkeep
