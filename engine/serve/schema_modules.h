#pragma once
// The modules that own tables, in the order their steps apply: the list that `serve`, `mcp` and
// `doctor` hand the store (which knows none of them).
#include "store/migrations.h"

namespace vorlo::serve {

const store::MigrationRegistry& schema_modules();

}  // namespace vorlo::serve
