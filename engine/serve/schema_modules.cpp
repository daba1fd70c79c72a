// The modules that own tables, in the order their steps apply (the store declares this list and
// knows none of them). Add one line per module.
#include "account/session.h"
#include "plans/plan_store.h"
#include "store/core_schema.h"
#include "store/memory_counts.h"
#include "store/migrations.h"
#include "store/search_index.h"
#include "upkeep/upkeep_schema.h"

namespace vorlo::store {

void register_schema_modules(MigrationRegistry& registry) {
  register_core_schema(registry);
  register_memory_counts_schema(registry);
  register_search_schema(registry);
  plans::register_plans_schema(registry);
  account::register_account_schema(registry);
  upkeep::register_upkeep_schema(registry);
}

}  // namespace vorlo::store
