// The modules that own tables, in the order their steps apply. Add one line per module.
#include "serve/schema_modules.h"

#include "account/session.h"
#include "plans/plan_store.h"
#include "store/core_schema.h"
#include "store/memory_counts.h"
#include "store/memory_pages.h"
#include "store/search_counts.h"
#include "store/search_index.h"
#include "upkeep/upkeep_schema.h"

namespace vorlo::serve {

const store::MigrationRegistry& schema_modules() {
  static const store::MigrationRegistry registry = [] {
    store::MigrationRegistry r;
    store::register_core_schema(r);
    store::register_memory_counts_schema(r);
    store::register_search_schema(r);
    store::register_memory_pages_schema(r);
    store::register_search_counts_schema(r);
    plans::register_plans_schema(r);
    account::register_account_schema(r);
    upkeep::register_upkeep_schema(r);
    return r;
  }();
  return registry;
}

}  // namespace vorlo::serve
