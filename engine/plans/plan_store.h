#pragma once
// Plans in the store: one row per plan holding its whole document. Every change is a
// read-modify-write inside one immediate transaction, so the engine and the MCP servers of
// several assistants can change the same plan safely.
#include <functional>
#include <optional>
#include <vector>

#include "plans/plan.h"
#include "plans/plan_fault.h"
#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::plans {

void register_plans_schema(store::MigrationRegistry& registry);

Result<void> insert_plan(store::Db& db, const Plan& plan);
Result<std::optional<Plan>> find_plan(store::Db& db, const std::string& plan_id);
// Most recently changed first.
Result<std::vector<Plan>> list_plans(store::Db& db);

// Runs change on the stored plan and writes it back when change succeeds. Errors: NotFound, the
// change's own fault, or Store.
PlanResult<Plan> update_plan(store::Db& db, const std::string& plan_id,
                             const std::function<PlanResult<void>(Plan&)>& change);

Result<std::string> new_plan_id();

}  // namespace vorlo::plans
