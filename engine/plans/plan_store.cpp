/*
 * Stores each plan as one row whose doc column holds the whole JSON document, with project, status
 * and timestamps copied alongside it for ordering. Reads parse the document back. update_plan
 * wraps finding, changing and writing in one store write, so each change sees and replaces the
 * latest copy.
 */
#include "plans/plan_store.h"

#include "core/ids.h"
#include "core/json_read.h"

namespace vorlo::plans {
namespace {

constexpr std::size_t kIdBytes = 8;

Result<Plan> parse_row(const std::string& doc) {
  json j = core::read_json_or_discarded(doc);
  if (j.is_discarded() || !j.is_object()) return fail("plan document unreadable");
  return from_document(j);
}

Result<void> write_row(store::Db& db, const Plan& plan, bool insert) {
  // Both statements bind their columns in the same order with plan_id last, so one binding
  // sequence serves both insert and update.
  auto stmt = TRY(db.prepare(insert ? "INSERT INTO plans (project, status, created_at, updated_at, "
                                      "doc, plan_id) VALUES (?, ?, ?, ?, ?, ?)"
                                    : "UPDATE plans SET project = ?, status = ?, created_at = ?, "
                                      "updated_at = ?, doc = ? WHERE plan_id = ?"));
  stmt.bind(1, plan.project)
      .bind(2, plan.status)
      .bind(3, plan.created_at)
      .bind(4, plan.updated_at)
      .bind(5, to_document(plan).dump(-1, ' ', false, json::error_handler_t::replace))
      .bind(6, plan.plan_id);
  return stmt.run();
}

}  // namespace

void register_plans_schema(store::MigrationRegistry& registry) {
  registry.add({{"plans.1", R"sql(
CREATE TABLE plans (
  plan_id TEXT PRIMARY KEY,
  project TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  doc TEXT NOT NULL
);
CREATE INDEX plans_by_update ON plans(updated_at DESC);
)sql"}});
}

Result<std::string> new_plan_id() { return "plan-" + TRY(core::random_hex(kIdBytes)); }

Result<void> insert_plan(store::Db& db, const Plan& plan) { return write_row(db, plan, true); }

Result<std::optional<Plan>> find_plan(store::Db& db, const std::string& plan_id) {
  auto stmt = TRY(db.prepare("SELECT doc FROM plans WHERE plan_id = ?"));
  stmt.bind(1, plan_id);
  if (!TRY(stmt.next())) return std::optional<Plan>();
  return std::optional<Plan>(TRY(parse_row(stmt.text(0))));
}

Result<std::vector<Plan>> list_plans(store::Db& db) {
  // rowid breaks ties between plans updated at the same instant.
  auto stmt = TRY(db.prepare("SELECT doc FROM plans ORDER BY updated_at DESC, rowid DESC"));
  std::vector<Plan> plans;
  while (TRY(stmt.next()))
    if (auto plan = parse_row(stmt.text(0))) plans.push_back(std::move(*plan));
  return plans;
}

PlanResult<Plan> update_plan(store::Db& db, const std::string& plan_id,
                             const std::function<PlanResult<void>(Plan&)>& change) {
  Plan result;
  std::optional<PlanError> refused;  // the rule's own fault, carried out of the rolled-back write
  auto written = db.write([&]() -> Result<void> {
    auto found = TRY(find_plan(db, plan_id));
    // A missing plan takes the same path as a refusal, yielding NotFound.
    auto changed = found ? change(*found) : PlanResult<void>(refuse(Fault::NotFound));
    if (!changed) {
      // The write's error carries only text, so the rule's own error is kept here and returned
      // with its kind intact rather than as a Store fault.
      refused = std::move(changed).error();
      return fail(refused->text);
    }
    TRY(write_row(db, *found, false));
    result = std::move(*found);
    return {};
  });
  // A failed write is reported as a Store fault only when no rule refused.
  if (refused) return std::unexpected(std::move(*refused));
  TRY(from_store(std::move(written)));
  return result;
}

}  // namespace vorlo::plans
