/*
 * Serves plans to the dashboard over HTTP: the list, one plan's detail, and the user's decisions.
 * Reads open a store connection and render through the plan's JSON views. A decision is parsed and
 * checked before any connection is taken, then applied inside update_plan so that reading, rule
 * checking and writing happen together. Refusals from the rules or the store go through refusal,
 * which picks the HTTP status from the Fault kind.
 */
#include "plans/plan_routes.h"

#include "core/ids.h"
#include "http/handler_util.h"
#include "plans/plan_rules.h"
#include "plans/plan_store.h"

namespace vorlo::plans {
namespace {

using http::connection;
using http::Outcome;
using http::Request;

// A refusal's code is the whole detail the dashboard reads; a store failure is the engine's own.
std::unexpected<http::Failure> refusal(const PlanError& error) {
  // An unknown plan is a 404, malformed input is a 400, and a rule broken by the plan's current
  // state is a 409.
  switch (error.kind) {
    case Fault::NotFound:
      return http::not_found(error.text);
    case Fault::InvalidDecision:
    case Fault::TooLong:
    case Fault::SensitiveContent:
      return http::bad_request(error.text);
    case Fault::NotDraft:
    case Fault::PlanNotActive:
    case Fault::PlanClosed:
    case Fault::WrongPhase:
    case Fault::PhaseNotComplete:
    case Fault::UnknownAmendment:
    case Fault::AmendmentDecided:
    case Fault::StepClosed:
    case Fault::UnknownStep:
    case Fault::DuplicateTarget:
    case Fault::InvalidPhase:
    case Fault::PhaseValidated:
    case Fault::EmptyPhase:
    case Fault::TooManySteps:
      return http::failure(409, error.text);
    // Any other kind, including Store, is reported as an internal error.
    default:
      return http::internal(error.text);
  }
}

// The via value stamped on every event this route records.
const char* kDashboard = "dashboard";

}  // namespace

void register_plan_routes(http::Router& router, store::Store& store) {
  router.get("/plans", [&store](const Request&) -> Outcome<> {
    auto db = TRY(connection(store));
    const auto plans = TRY(http::from_store(list_plans(*db)));
    json list = json::array();
    for (const auto& plan : plans) list.push_back(summary_json(plan));
    return json{{"plans", std::move(list)}};
  });

  router.get("/plans/{id}", [&store](const Request& req) -> Outcome<> {
    auto db = TRY(connection(store));
    auto plan = TRY(http::from_store(find_plan(*db, req.params.at(0))));
    // A missing row is not a store error: find_plan returns an empty optional, which becomes a
    // not_found 404 here.
    if (!plan) return refusal(refuse(Fault::NotFound).error());
    return json{{"plan", detail_json(*plan)}};
  });

  router.post("/plans/{id}/decision", [&store](const Request& req) -> Outcome<> {
    auto body = req.object_body();
    if (!body) return http::bad_request("invalid_decision");
    auto decision = parse_decision(*body);
    if (!decision) return refusal(decision.error());
    auto db = TRY(connection(store));
    // Decisions made through this route are always recorded as the user acting through the
    // dashboard.
    const Origin origin{"user", kDashboard, core::now_iso()};
    auto plan = update_plan(*db, req.params.at(0),
                            [&](Plan& p) { return apply_decision(p, *decision, origin); });
    if (!plan) return refusal(plan.error());
    return json{{"plan", detail_json(*plan)}};
  });
}

}  // namespace vorlo::plans
