#pragma once
#include "store/migrations.h"

namespace vorlo::store {

// Memories (with their full-text index and tags), activity events and settings.
void register_core_schema(MigrationRegistry& registry);

}  // namespace vorlo::store
