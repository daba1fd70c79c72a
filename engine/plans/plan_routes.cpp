#include "plans/plan_routes.h"

#include <algorithm>
#include <array>

#include "core/ids.h"
#include "http/handler_util.h"
#include "plans/plan_rules.h"
#include "plans/plan_store.h"

namespace vorlo::plans {
namespace {

using http::Outcome;
using http::Request;

// The codes the dashboard knows, as the whole detail of a refusal; anything else is a store
// failure.
constexpr std::array kRefusals = {
    "not_draft",         "plan_not_active",   "plan_closed", "wrong_phase",   "phase_not_complete",
    "unknown_amendment", "amendment_decided", "step_closed", "unknown_step",  "duplicate_target",
    "invalid_phase",     "phase_validated",   "empty_phase", "too_many_steps"};
constexpr std::array kBadInput = {"invalid_decision", "too_long", "sensitive_content"};

std::unexpected<http::Failure> refusal(const std::string& code) {
  if (code == "not_found") return http::not_found(code);
  if (std::ranges::find(kBadInput, code) != kBadInput.end()) return http::bad_request(code);
  if (std::ranges::find(kRefusals, code) != kRefusals.end()) return http::failure(409, code);
  return http::internal(code);
}

const char* kDashboard = "dashboard";

}  // namespace

void register_plan_routes(http::Router& router, http::EngineServices& services) {
  router.get("/plans", [&services](const Request&) -> Outcome<> {
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto plans = http::from_store(list_plans(*db));
    if (!plans) return std::unexpected(plans.error());
    json list = json::array();
    for (const auto& plan : *plans) list.push_back(summary_json(plan));
    return json{{"plans", std::move(list)}};
  });

  router.get("/plans/{id}", [&services](const Request& req) -> Outcome<> {
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto plan = http::from_store(find_plan(*db, req.params.at(0)));
    if (!plan) return std::unexpected(plan.error());
    if (!*plan) return http::not_found("not_found");
    return json{{"plan", detail_json(**plan)}};
  });

  router.post("/plans/{id}/decision", [&services](const Request& req) -> Outcome<> {
    auto body = req.object_body();
    if (!body) return http::bad_request("invalid_decision");
    auto decision = parse_decision(*body);
    if (!decision) return refusal(decision.error());
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    const Origin origin{"user", kDashboard, core::now_iso()};
    auto plan = update_plan(*db, req.params.at(0),
                            [&](Plan& p) { return apply_decision(p, *decision, origin); });
    if (!plan) return refusal(plan.error());
    return json{{"plan", detail_json(*plan)}};
  });
}

}  // namespace vorlo::plans
