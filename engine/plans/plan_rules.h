#pragma once
// The rules of a plan's life: a draft approved or abandoned, phases closed step by step and
// approved by the user, amendments accepted into a new version or refused. Plain functions on a
// Plan; errors carry a Fault whose code the dashboard knows (or, for the assistant's own calls,
// that error_text explains).
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "plans/plan.h"
#include "plans/plan_fault.h"

namespace vorlo::plans {

inline constexpr std::size_t kMaxCommentChars = 1000;
inline constexpr std::size_t kMaxStepsPerPhase = 50;
inline constexpr std::size_t kMaxPhases = 20;

// Who acts, from where, and when (ISO 8601 UTC).
struct Origin {
  std::string actor;
  std::string via;
  std::string now;
};

struct StepDraft {
  std::string title;
  std::string instruction;
  std::vector<std::string> checklist;
  std::string deliverable;
};

struct PhaseDraft {
  std::string title;
  std::vector<StepDraft> steps;
};

PlanResult<Plan> create_plan(std::string plan_id, std::string goal, std::string project,
                             const std::vector<PhaseDraft>& phases, const Origin& origin);

// A user's decision as the dashboard sends it.
struct Decision {
  std::string target;    // plan, phase, amendment
  std::string decision;  // accept, reject
  int phase = 0;
  std::optional<std::string> comment;
  std::string amendment_id;
};

PlanResult<Decision> parse_decision(const json& body);
PlanResult<void> apply_decision(Plan& plan, const Decision& decision, const Origin& origin);

// too_long over 1,000 characters, sensitive_content for a card, a key or a password.
PlanResult<void> check_comment(std::string_view comment);

// What the assistant may do now. A step is handed out only from the open phase, and marked
// in progress when it is.
struct NextStep {
  std::string state;  // step, awaiting_plan_approval, awaiting_phase_approval, done, abandoned
  int phase = 0;
  std::string phase_title;
  std::optional<Step> step;
  int step_number = 0;
};
NextStep next_step(Plan& plan);

PlanResult<void> close_step(Plan& plan, const std::string& step_id, std::string deliverable,
                            std::vector<std::string> proofs, std::optional<Verdict> verdict,
                            const Origin& origin);

// Returns the new amendment's id.
PlanResult<std::string> propose_amendment(Plan& plan, std::string justification,
                                          std::vector<Operation> operations, const Origin& origin);

// An English explanation of a refusal for the assistant, with its code; a store failure's text.
std::string error_text(const PlanError& error);

}  // namespace vorlo::plans
