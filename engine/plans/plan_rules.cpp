/*
 * Enforces a plan's lifecycle: creation from drafts, the user's decisions on the draft, its phases
 * and its amendments, handing out the next step, closing steps and proposing amendments. Every
 * mutation stamps an event through record. Wherever statuses may shift, refresh_phases runs so
 * that only the first unapproved phase is active. Amendment operations are run on a copy, because
 * apply_operations can fail midway and would leave a plan half changed.
 */
#include "plans/plan_rules.h"

#include <algorithm>
#include <set>

#include "plans/sensitive_content.h"

namespace vorlo::plans {
namespace {

using fw::fail;

// Counts code points rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two
// bytes, 0xC3 0xA9, but counts as one.
std::size_t utf8_length(std::string_view s) {
  return static_cast<std::size_t>(std::ranges::count_if(
      s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Also true for an empty string, so empty and whitespace-only values are refused alike.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Callers supply only the kind and its details; the actor, channel and time always come from
// origin, and updated_at moves with every event.
void record(Plan& plan, Event event, const Origin& origin) {
  event.actor = origin.actor;
  event.via = origin.via;
  event.at = origin.now;
  plan.events.push_back(std::move(event));
  plan.updated_at = origin.now;
}

fw::Result<void> require_active(const Plan& plan) {
  if (plan.status == "active") return {};
  if (plan.status == "draft") return fail("plan_not_active");
  return fail("plan_closed");
}

// Phases are approved in order, so the first one not validated is the current one; null means
// every phase is approved.
Phase* current_phase(Plan& plan) {
  for (auto& phase : plan.phases)
    if (phase.status != "validated") return &phase;
  return nullptr;
}

Phase* phase_numbered(Plan& plan, int number) {
  for (auto& phase : plan.phases)
    if (phase.number == number) return &phase;
  return nullptr;
}

struct Found {
  Phase* phase = nullptr;
  std::size_t index = 0;
};

Found find_step(Plan& plan, const std::string& step_id) {
  for (auto& phase : plan.phases)
    for (std::size_t i = 0; i < phase.steps.size(); ++i)
      if (phase.steps[i].step_id == step_id) return {&phase, i};
  return {};
}

// An empty phase never counts as complete, so it can never move to awaiting_validation.
bool all_closed(const Phase& phase) {
  return !phase.steps.empty() &&
         std::ranges::all_of(phase.steps, [](const Step& s) { return s.status == "closed"; });
}

// Brings the phase statuses in line with the steps: the first phase not approved is open, or
// awaits approval once all its steps are closed; the plan is done when every phase is approved.
void refresh_phases(Plan& plan, const Origin& origin) {
  Phase* current = current_phase(plan);
  // Once every phase is approved, an active plan becomes done and records that once; a draft or
  // closed plan is left as it is.
  if (!current) {
    if (plan.status == "active") {
      plan.status = "done";
      record(plan, {.kind = "plan_completed"}, origin);
    }
    return;
  }
  // Every phase after the current one goes back to pending, so at most the current phase is open
  // or awaiting approval.
  bool after = false;
  for (auto& phase : plan.phases) {
    if (&phase == current) {
      after = true;
      continue;
    }
    if (after) phase.status = "pending";
  }
  if (current->status == "pending") current->status = "open";
  const bool closed = all_closed(*current);
  // Closing the last open step moves the phase to awaiting_validation; an accepted amendment that
  // adds a step to an awaiting phase sends it back to open.
  if (current->status == "open" && closed) {
    current->status = "awaiting_validation";
    record(plan, {.kind = "phase_completed", .phase = current->number}, origin);
  } else if (current->status == "awaiting_validation" && !closed) {
    current->status = "open";
  }
}

fw::Result<void> check_step_draft(const Step& step) {
  if (blank(step.title)) return fail("step_title_required");
  return {};
}

// Ids come from the plan's counter: with next_step at 4, the step gets step-4 and the counter
// becomes 5. Status and closure are reset whatever the content carried.
Step make_step(Plan& plan, Step content) {
  content.step_id = "step-" + std::to_string(plan.next_step++);
  content.status = "todo";
  content.closure.reset();
  return content;
}

// position is 1-based and inserts before that step; if it is absent, below 1 or past the end, the
// step is appended. With three steps, position 2 inserts at index 1, while 0 or 9 appends.
void insert_at(Phase& phase, Step step, std::optional<int> position) {
  std::size_t at = phase.steps.size();
  if (position && *position >= 1 && static_cast<std::size_t>(*position) <= phase.steps.size())
    at = static_cast<std::size_t>(*position - 1);
  phase.steps.insert(phase.steps.begin() + static_cast<std::ptrdiff_t>(at), std::move(step));
}

// Checks the operations against the plan as it is now and applies them to it. Used on a copy to
// validate a proposal, and on the plan itself when the user accepts.
fw::Result<void> apply_operations(Plan& plan, const std::vector<Operation>& operations) {
  // Each existing step may be targeted by only one operation, so a second operation on the same
  // step id is refused with duplicate_target.
  std::set<std::string> targets;
  for (const auto& op : operations) {
    const bool targets_step = op.op != "add";
    Found found;
    if (targets_step) {
      if (op.step_id.empty()) return fail("unknown_step");
      if (!targets.insert(op.step_id).second) return fail("duplicate_target");
      found = find_step(plan, op.step_id);
      if (!found.phase) return fail("unknown_step");
      if (found.phase->steps[found.index].status == "closed") return fail("step_closed");
      if (found.phase->status == "validated") return fail("phase_validated");
    }
    Phase* receiving = nullptr;
    if (op.op == "add" || op.op == "move") {
      receiving = phase_numbered(plan, op.phase);
      if (!receiving) return fail("invalid_phase");
      if (receiving->status == "validated") return fail("phase_validated");
    }
    if (op.op == "add") {
      insert_at(*receiving, make_step(plan, *op.step), op.position);
    } else if (op.op == "remove") {
      found.phase->steps.erase(found.phase->steps.begin() +
                               static_cast<std::ptrdiff_t>(found.index));
    } else if (op.op == "modify") {
      Step& step = found.phase->steps[found.index];
      step.title = op.step->title;
      step.instruction = op.step->instruction;
      step.checklist = op.step->checklist;
      step.deliverable = op.step->deliverable;
      step.status = "todo";
    } else {
      // The step is removed before it is reinserted, so for a move within one phase the position
      // counts among the remaining steps.
      Step moved = std::move(found.phase->steps[found.index]);
      found.phase->steps.erase(found.phase->steps.begin() +
                               static_cast<std::ptrdiff_t>(found.index));
      insert_at(*receiving, std::move(moved), op.position);
    }
  }
  // Limits are checked only after all operations have run, so a phase may be empty midway, for
  // example when its only step is removed and another is then added.
  for (const auto& phase : plan.phases) {
    if (phase.steps.empty()) return fail("empty_phase");
    if (phase.steps.size() > kMaxStepsPerPhase) return fail("too_many_steps");
  }
  return {};
}

fw::Result<void> decide_plan(Plan& plan, const Decision& d, const Origin& origin) {
  // Only a draft can be decided: an active plan gives not_draft, and a done or abandoned one gives
  // plan_closed.
  if (plan.status != "draft") return fail(plan.status == "active" ? "not_draft" : "plan_closed");
  if (d.decision == "reject") {
    plan.status = "abandoned";
    record(plan, {.kind = "plan_abandoned", .comment = d.comment}, origin);
    return {};
  }
  plan.status = "active";
  plan.versions.push_back({plan.version, "", "", origin.now});
  record(plan, {.kind = "plan_validated", .version = plan.version}, origin);
  refresh_phases(plan, origin);
  return {};
}

fw::Result<void> decide_phase(Plan& plan, const Decision& d, const Origin& origin) {
  if (auto ok = require_active(plan); !ok) return ok;
  Phase* current = current_phase(plan);
  if (!current || current->number != d.phase) return fail("wrong_phase");
  // The decision must name the current phase; any other number gives wrong_phase.
  if (current->status != "awaiting_validation") return fail("phase_not_complete");
  if (d.decision == "reject") {
    // The phase stays awaiting approval: the assistant corrects it through an amendment.
    record(plan, {.kind = "phase_rejected", .comment = d.comment, .phase = current->number},
           origin);
    return {};
  }
  current->status = "validated";
  record(plan, {.kind = "phase_validated", .comment = d.comment, .phase = current->number}, origin);
  refresh_phases(plan, origin);
  return {};
}

fw::Result<void> decide_amendment(Plan& plan, const Decision& d, const Origin& origin) {
  auto it = std::ranges::find(plan.amendments, d.amendment_id, &Amendment::amendment_id);
  if (it == plan.amendments.end()) return fail("unknown_amendment");
  if (auto ok = require_active(plan); !ok) return ok;
  if (it->status != "pending") return fail("amendment_decided");
  if (d.decision == "reject") {
    it->status = "rejected";
    record(plan, {.kind = "amendment_rejected", .comment = d.comment}, origin);
    return {};
  }
  // The operations are checked again against the plan as it is now, since it may have changed
  // since the proposal; on failure the copy is dropped and the plan is left untouched.
  Plan changed = plan;
  if (auto ok = apply_operations(changed, it->operations); !ok) return ok;
  // The amendment is copied before the move because it points into the old amendments vector, and
  // it is found again in the replaced plan so it can be marked accepted.
  const Amendment accepted = *it;
  plan = std::move(changed);
  auto& mine = *std::ranges::find(plan.amendments, accepted.amendment_id, &Amendment::amendment_id);
  mine.status = "accepted";
  // Each acceptance raises the version by one and records it with the amendment's id and
  // justification, so version 2 becomes 3.
  ++plan.version;
  plan.versions.push_back(
      {plan.version, accepted.amendment_id, accepted.justification, origin.now});
  record(plan, {.kind = "amendment_accepted", .comment = d.comment, .version = plan.version},
         origin);
  refresh_phases(plan, origin);
  return {};
}

}  // namespace

fw::Result<Plan> create_plan(std::string plan_id, std::string goal, std::string project,
                             const std::vector<PhaseDraft>& phases, const Origin& origin) {
  if (blank(goal)) return fail("goal_required");
  if (phases.empty()) return fail("no_phases");
  if (phases.size() > kMaxPhases) return fail("too_many_phases");
  Plan plan;
  plan.plan_id = std::move(plan_id);
  plan.goal = std::move(goal);
  plan.project = std::move(project);
  plan.created_at = origin.now;
  int number = 0;
  for (const auto& draft : phases) {
    if (draft.steps.empty()) return fail("empty_phase");
    if (draft.steps.size() > kMaxStepsPerPhase) return fail("too_many_steps");
    // Phases are numbered from 1 in draft order, and step ids continue across phases: two phases
    // of two and three steps get step-1 to step-5.
    Phase phase{++number, draft.title, "pending", {}};
    for (const auto& s : draft.steps) {
      Step step{"", s.title, "todo", s.instruction, s.checklist, s.deliverable, std::nullopt};
      if (auto ok = check_step_draft(step); !ok) return fail(ok.error());
      phase.steps.push_back(make_step(plan, std::move(step)));
    }
    plan.phases.push_back(std::move(phase));
  }
  // The plan stays a draft with every phase pending; nothing opens until the user approves it.
  record(plan, {.kind = "plan_created"}, origin);
  return plan;
}

fw::Result<Decision> parse_decision(const json& body) {
  if (!body.is_object()) return fail("invalid_decision");
  Decision d;
  d.target = body.value("target", "");
  d.decision = body.value("decision", "");
  if (d.decision != "accept" && d.decision != "reject") return fail("invalid_decision");
  // Only the field the target needs is read: a phase number must be a JSON integer and an
  // amendment id a string, while a plan decision needs neither.
  if (d.target == "phase") {
    if (!body.contains("phase") || !body["phase"].is_number_integer())
      return fail("invalid_decision");
    d.phase = body["phase"].get<int>();
  } else if (d.target == "amendment") {
    if (!body.contains("amendment_id") || !body["amendment_id"].is_string())
      return fail("invalid_decision");
    d.amendment_id = body["amendment_id"].get<std::string>();
  } else if (d.target != "plan") {
    return fail("invalid_decision");
  }
  // An absent, null or blank comment leaves none, so only a comment with text is later checked.
  if (body.contains("comment") && !body["comment"].is_null()) {
    if (!body["comment"].is_string()) return fail("invalid_decision");
    std::string comment = body["comment"].get<std::string>();
    if (!blank(comment)) d.comment = std::move(comment);
  }
  return d;
}

fw::Result<void> check_comment(std::string_view comment) {
  if (utf8_length(comment) > kMaxCommentChars) return fail("too_long");
  if (holds_sensitive_content(comment)) return fail("sensitive_content");
  return {};
}

fw::Result<void> apply_decision(Plan& plan, const Decision& d, const Origin& origin) {
  // The comment is checked before anything else, so an oversized or sensitive comment refuses the
  // decision without touching the plan.
  if (d.comment)
    if (auto ok = check_comment(*d.comment); !ok) return ok;
  if (d.target == "plan") return decide_plan(plan, d, origin);
  if (d.target == "phase") return decide_phase(plan, d, origin);
  return decide_amendment(plan, d, origin);
}

NextStep next_step(Plan& plan) {
  if (plan.status == "draft") return {.state = "awaiting_plan_approval"};
  if (plan.status == "done") return {.state = "done"};
  if (plan.status != "active") return {.state = "abandoned"};
  Phase* current = current_phase(plan);
  if (!current) return {.state = "done"};
  NextStep next{
      .state = "awaiting_phase_approval", .phase = current->number, .phase_title = current->title};
  if (current->status != "open") return next;
  for (std::size_t i = 0; i < current->steps.size(); ++i) {
    Step& step = current->steps[i];
    // The first step that is neither closed nor paused is handed out, including an in-progress one
    // again. Marking it changes only the plan passed in, and the change persists only if the
    // caller writes that plan back.
    if (step.status == "closed" || step.status == "paused") continue;
    step.status = "in_progress";
    next.state = "step";
    next.step = step;
    next.step_number = static_cast<int>(i + 1);
    return next;
  }
  // An open phase whose remaining steps are all paused also reports awaiting_phase_approval.
  return next;
}

fw::Result<void> close_step(Plan& plan, const std::string& step_id, std::string deliverable,
                            std::vector<std::string> proofs, std::optional<Verdict> verdict,
                            const Origin& origin) {
  if (auto ok = require_active(plan); !ok) return ok;
  Found found = find_step(plan, step_id);
  if (!found.phase) return fail("unknown_step");
  Step& step = found.phase->steps[found.index];
  if (step.status == "closed") return fail("step_closed");
  // A step of a later, pending phase is refused with wrong_phase.
  if (found.phase->status != "open") return fail("wrong_phase");
  if (blank(deliverable)) return fail("deliverable_required");
  // A step with a three-entry checklist needs exactly three proofs, and a verdict, if given, needs
  // three criteria.
  if (proofs.size() != step.checklist.size()) return fail("proofs_mismatch");
  if (verdict && verdict->criteria.size() != step.checklist.size()) return fail("verdict_mismatch");
  step.status = "closed";
  step.closure = Closure{origin.actor, origin.now, std::move(deliverable), std::move(proofs),
                         std::move(verdict)};
  record(plan, {.kind = "step_closed", .step_id = step_id}, origin);
  refresh_phases(plan, origin);
  return {};
}

fw::Result<std::string> propose_amendment(Plan& plan, std::string justification,
                                          std::vector<Operation> operations, const Origin& origin) {
  if (auto ok = require_active(plan); !ok) return fail(ok.error());
  if (blank(justification)) return fail("justification_required");
  if (operations.empty()) return fail("no_operations");
  for (const auto& op : operations) {
    if (op.op != "add" && op.op != "remove" && op.op != "modify" && op.op != "move")
      return fail("unknown_operation");
    if (op.op == "add" || op.op == "modify") {
      if (!op.step) return fail("step_title_required");
      if (auto ok = check_step_draft(*op.step); !ok) return fail(ok.error());
    }
  }
  // The trial on a copy checks targets, phases and limits; the steps it creates and the ids they
  // take are thrown away, and ids are assigned again on acceptance.
  Plan trial = plan;
  if (auto ok = apply_operations(trial, operations); !ok) return fail(ok.error());
  Amendment amendment{"amend-" + std::to_string(plan.next_amendment++),
                      origin.actor,
                      origin.now,
                      std::move(justification),
                      std::move(operations),
                      "pending"};
  const std::string id = amendment.amendment_id;
  plan.amendments.push_back(std::move(amendment));
  record(plan, {.kind = "amendment_proposed"}, origin);
  return id;
}

std::string error_text(const std::string& code) {
  static const std::vector<std::pair<std::string, std::string>> texts = {
      {"not_found", "No plan has this id."},
      {"plan_not_active",
       "The plan is a draft the user has not approved yet; wait for the approval."},
      {"plan_closed", "The plan is already done or abandoned."},
      {"wrong_phase", "That step is not in the open phase; ask for the next step."},
      {"unknown_step", "No step of the plan has this step_id."},
      {"step_closed", "That step is already closed."},
      {"duplicate_target", "Two operations target the same step."},
      {"invalid_phase", "No phase of the plan has this number."},
      {"phase_validated", "That phase is already approved and can no longer change."},
      {"empty_phase", "Every phase needs at least one step."},
      {"too_many_steps", "A phase holds at most 50 steps."},
      {"too_many_phases", "A plan holds at most 20 phases."},
      {"goal_required", "The plan needs a goal."},
      {"no_phases", "The plan needs at least one phase."},
      {"step_title_required", "Every step needs a title."},
      {"deliverable_required", "Closing a step needs the deliverable."},
      {"proofs_mismatch", "Give one proof per checklist entry, in checklist order."},
      {"verdict_mismatch", "The verdict needs one criterion per checklist entry."},
      {"justification_required", "An amendment needs a justification."},
      {"no_operations", "An amendment needs at least one operation."},
      {"unknown_operation", "An operation is add, remove, modify or move."},
  };
  // A known code gets its sentence followed by the code, as in "That step is already closed.
  // (step_closed)"; any other code is returned as it is.
  for (const auto& [c, text] : texts)
    if (c == code) {
      std::string out = text;
      return out.append(" (").append(code).append(")");
    }
  return code;
}

}  // namespace vorlo::plans
