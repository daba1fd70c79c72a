/*
 * Maps each Fault kind to the stable text code that refuse puts into an error and that the
 * dashboard and the assistant read. The lookup is a linear search of a fixed table, and a kind
 * missing from the table falls back to the store code.
 */
#include "plans/plan_fault.h"

#include <algorithm>
#include <array>

namespace vorlo::plans {
namespace {

// The declared size has to be updated whenever an entry is added.
constexpr std::array<std::pair<Fault, std::string_view>, 29> kCodes = {{
    {Fault::NotFound, "not_found"},
    {Fault::NotDraft, "not_draft"},
    {Fault::PlanNotActive, "plan_not_active"},
    {Fault::PlanClosed, "plan_closed"},
    {Fault::WrongPhase, "wrong_phase"},
    {Fault::PhaseNotComplete, "phase_not_complete"},
    {Fault::UnknownAmendment, "unknown_amendment"},
    {Fault::AmendmentDecided, "amendment_decided"},
    {Fault::StepClosed, "step_closed"},
    {Fault::UnknownStep, "unknown_step"},
    {Fault::DuplicateTarget, "duplicate_target"},
    {Fault::InvalidPhase, "invalid_phase"},
    {Fault::PhaseValidated, "phase_validated"},
    {Fault::EmptyPhase, "empty_phase"},
    {Fault::TooManySteps, "too_many_steps"},
    {Fault::TooManyPhases, "too_many_phases"},
    {Fault::InvalidDecision, "invalid_decision"},
    {Fault::TooLong, "too_long"},
    {Fault::SensitiveContent, "sensitive_content"},
    {Fault::GoalRequired, "goal_required"},
    {Fault::NoPhases, "no_phases"},
    {Fault::StepTitleRequired, "step_title_required"},
    {Fault::DeliverableRequired, "deliverable_required"},
    {Fault::ProofsMismatch, "proofs_mismatch"},
    {Fault::VerdictMismatch, "verdict_mismatch"},
    {Fault::JustificationRequired, "justification_required"},
    {Fault::NoOperations, "no_operations"},
    {Fault::UnknownOperation, "unknown_operation"},
    {Fault::Store, "store_error"},
}};

}  // namespace

std::string_view code(Fault fault) {
  // Projecting on the pair's first member lets find compare kinds directly, so
  // code(Fault::WrongPhase) yields "wrong_phase".
  auto it = std::ranges::find(kCodes, fault, &std::pair<Fault, std::string_view>::first);
  return it == kCodes.end() ? "store_error" : it->second;
}

}  // namespace vorlo::plans
