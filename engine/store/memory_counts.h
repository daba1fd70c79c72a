#pragma once
// Running totals of the memories (live and archived) and of the live memories per project,
// kept by triggers so that counts() and projects() read a few rows instead of the whole store.
#include "store/migrations.h"

namespace vorlo::store {

void register_memory_counts_schema(MigrationRegistry& registry);

}  // namespace vorlo::store
