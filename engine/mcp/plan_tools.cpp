// The plan tools: an assistant drafts a plan, follows it step by step (a phase's steps only
// once the previous phase is approved), closes steps with proofs and proposes amendments.
#include "core/ids.h"
#include "mcp/tool_args.h"
#include "mcp/tools.h"
#include "plans/plan_rules.h"
#include "plans/plan_store.h"

namespace vorlo::mcp {
namespace {

using plans::Plan;

// Tags every origin built here as coming through this interface, next to the caller's actor and
// the current time.
constexpr const char* kVia = "mcp";

plans::Origin origin_of(const Caller& caller) { return {caller.actor(), kVia, core::now_iso()}; }

// A rule's refusal becomes a sentence the assistant can act on.
std::unexpected<std::string> refused(const plans::PlanError& error) {
  return fail(plans::error_text(error));
}

// Hands a plan refusal back to the assistant as text.
template <class T>
Result<T> explained(plans::PlanResult<T> result) {
  // Turns a plan rule's error into text and otherwise unwraps the value. A void result becomes an
  // empty success.
  if (!result) return refused(result.error());
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

Result<plans::StepDraft> step_draft(const json& j) {
  // A missing or unreadable title gets its own sentence instead of the argument error. instruction
  // and deliverable are read as optional, even though the schema requires them.
  auto title = args::text(j, "title");
  if (!title) return fail("Every step needs a `title`.");
  return plans::StepDraft{*title, TRY(args::optional_text(j, "instruction")),
                          TRY(args::texts(j, "checklist")),
                          TRY(args::optional_text(j, "deliverable"))};
}

// Copies only the draft's four fields, so any other Step fields keep their default values.
plans::Step as_step(const plans::StepDraft& d) {
  return {.title = d.title,
          .instruction = d.instruction,
          .checklist = d.checklist,
          .deliverable = d.deliverable};
}

// The schema requires all four fields, while step_draft itself insists only on the title.
json step_schema() {
  return {{"type", "object"},
          {"properties",
           {{"title", {{"type", "string"}}},
            {"instruction", {{"type", "string"}, {"description", "What to do."}}},
            {"checklist",
             {{"type", "array"},
              {"items", {{"type", "string"}}},
              {"description", "The criteria that say the step is done."}}},
            {"deliverable", {{"type", "string"}, {"description", "What the step produces."}}}}},
          {"required", {"title", "instruction", "checklist", "deliverable"}}};
}

json plan_id_schema() {
  return {{"type", "string"},
          {"description", "The plan's id, as plan_create or plan_list gave it."}};
}

// What the assistant reads of a plan: its content and statuses, not its history.
std::string plan_text(const Plan& plan) {
  // events and versions are removed before dumping. Invalid UTF-8 is replaced instead of making
  // dump throw, and the JSON is indented by two spaces.
  json j = plans::detail_json(plan);
  j.erase("events");
  j.erase("versions");
  return j.dump(2, ' ', false, json::error_handler_t::replace);
}

Result<std::string> create(LazyStore& lazy, const json& a, const Caller& caller) {
  const auto goal = TRY(args::text(a, "goal"));
  const auto project = TRY(args::optional_text(a, "project"));
  // The project length is checked before any phase is read, so an overlong name fails fast.
  if (args::length(project) > kMaxProjectChars)
    return fail("`project` is a short name (80 characters at most).");
  std::vector<plans::PhaseDraft> phases;
  // Phases and their steps are read in order, and the first bad one ends the call with a sentence
  // naming it. No id is made and nothing is stored until every phase has been read.
  for (const auto& p : TRY(args::objects(a, "phases"))) {
    auto title = args::text(p, "title");
    if (!title) return fail("Every phase needs a `title`.");
    auto steps_in = args::objects(p, "steps");
    if (!steps_in) return fail("Phase \"" + *title + "\": " + steps_in.error());
    plans::PhaseDraft phase{*title, {}};
    for (const auto& s : *steps_in) phase.steps.push_back(TRY(step_draft(s)));
    phases.push_back(std::move(phase));
  }
  auto plan_id = plans::new_plan_id();
  if (!plan_id) return fail("The plan could not be created: " + plan_id.error());
  // create_plan builds and checks the plan before any connection is leased, so a refused plan
  // never reaches the store.
  const auto plan =
      TRY(explained(plans::create_plan(*plan_id, goal, project, phases, origin_of(caller))));
  auto db = TRY(lazy.connection());
  if (auto ok = plans::insert_plan(*db, plan); !ok)
    return fail("The plan could not be saved: " + ok.error());
  return "Created the draft plan " + plan.plan_id +
         ". The user reviews it in the Vorlo dashboard (Plans); do not start before they approve "
         "it: plan_next_step tells you when a step is ready.\n" +
         plan_text(plan);
}

// All plans are read, then filtered by project here. An empty filter keeps every plan, and an
// empty result gives a sentence instead of an empty JSON array.
Result<std::string> list(LazyStore& lazy, const json& a) {
  const auto project = TRY(args::optional_text(a, "project"));
  auto db = TRY(lazy.connection());
  auto plans = plans::list_plans(*db);
  if (!plans) return fail("The plans could not be read: " + plans.error());
  json out = json::array();
  for (const auto& plan : *plans)
    if (project.empty() || plan.project == project) out.push_back(plans::summary_json(plan));
  if (out.empty()) return std::string("No plan yet.");
  return out.dump(2, ' ', false, json::error_handler_t::replace);
}

Result<std::string> get(LazyStore& lazy, const json& a) {
  const auto id = TRY(args::text(a, "plan_id"));
  auto db = TRY(lazy.connection());
  auto plan = plans::find_plan(*db, id);
  if (!plan) return fail("The plan could not be read: " + plan.error());
  // A read that finds no plan is worded through the same rule text as other refusals, using the
  // NotFound fault.
  if (!*plan) return refused(plans::refuse(plans::Fault::NotFound).error());
  return plan_text(**plan);
}

// The sentence is chosen by next.state. Any state not matched above is treated as a step to carry
// out, and next.step is then dereferenced.
std::string next_text(const plans::NextStep& next) {
  if (next.state == "awaiting_plan_approval")
    return "The plan is a draft: wait until the user approves it in the Vorlo dashboard.";
  if (next.state == "done") return "The plan is done: every phase is approved.";
  if (next.state == "abandoned") return "The plan was abandoned: do not carry it out.";
  if (next.state == "awaiting_phase_approval")
    return "Phase " + std::to_string(next.phase) + " (" + next.phase_title +
           ") is complete and waits for the user's approval in the Vorlo dashboard. No further "
           "step until then; if the user rejected it, propose corrections with "
           "plan_propose_amendment.";
  json step = plans::step_json(*next.step);
  // The closure is dropped from what the assistant reads, and the step's place in the plan is
  // added as number and phase.
  step.erase("closure");
  step["number"] = next.step_number;
  step["phase"] = next.phase;
  return "Next step (phase " + std::to_string(next.phase) + ", " + next.phase_title +
         "). When it is done, call plan_close_step with the deliverable and one proof per "
         "checklist entry.\n" +
         step.dump(2, ' ', false, json::error_handler_t::replace);
}

Result<std::string> next(LazyStore& lazy, const json& a) {
  const auto id = TRY(args::text(a, "plan_id"));
  auto db = TRY(lazy.connection());
  plans::NextStep next;
  // next_step is given the plan inside update_plan's callback, where it may change the plan before
  // update_plan handles storing it. The chosen step is copied out through next.
  TRY(explained(plans::update_plan(*db, id, [&](Plan& plan) -> plans::PlanResult<void> {
    next = plans::next_step(plan);
    return {};
  })));
  return next_text(next);
}

Result<std::string> close(LazyStore& lazy, const json& a, const Caller& caller) {
  const auto id = TRY(args::text(a, "plan_id"));
  const auto step_id = TRY(args::text(a, "step_id"));
  const auto deliverable = TRY(args::text(a, "deliverable"));
  const auto proofs = TRY(args::texts(a, "proofs"));
  auto db = TRY(lazy.connection());
  // close_step runs inside update_plan, and the updated plan is returned. Its next step is then
  // worked out on that copy, so the reply can say whether a phase now awaits approval.
  auto updated = TRY(explained(plans::update_plan(*db, id, [&](Plan& plan) {
    return plans::close_step(plan, step_id, deliverable, proofs, std::nullopt, origin_of(caller));
  })));
  auto following = plans::next_step(updated);  // read only: the change is not stored
  // When another step is ready, the reply only points to plan_next_step, so that step is fetched
  // through that tool rather than shown here.
  return "Closed " + step_id + ". " +
         (following.state == "step" ? "Call plan_next_step for the next step."
                                    : next_text(following));
}

// Reads one amendment operation. step is read only when it is an object, phase becomes 0 when
// absent, and both phase and position must lie between 1 and 1000.
Result<plans::Operation> operation(const json& j) {
  plans::Operation op;
  op.op = TRY(args::text(j, "op"));
  op.step_id = TRY(args::optional_text(j, "step_id"));
  if (auto s = j.find("step"); s != j.end() && s->is_object())
    op.step = as_step(TRY(step_draft(*s)));
  op.phase = TRY(args::integer(j, "phase", 1, 1000)).value_or(0);
  op.position = TRY(args::integer(j, "position", 1, 1000));
  return op;
}

Result<std::string> amend(LazyStore& lazy, const json& a, const Caller& caller) {
  const auto id = TRY(args::text(a, "plan_id"));
  const auto justification = TRY(args::text(a, "justification"));
  std::vector<plans::Operation> ops;
  // All operations are parsed before a connection is leased, and the first bad one ends the call.
  for (const auto& o : TRY(args::objects(a, "operations"))) ops.push_back(TRY(operation(o)));
  auto db = TRY(lazy.connection());
  std::string amendment_id;
  // The amendment id is captured inside the update callback. A refusal from propose_amendment
  // leaves the callback through TRY, and explained turns it into text.
  TRY(explained(plans::update_plan(*db, id, [&](Plan& plan) -> plans::PlanResult<void> {
    amendment_id = TRY(plans::propose_amendment(plan, justification, ops, origin_of(caller)));
    return {};
  })));
  return "Proposed the amendment " + amendment_id +
         ". The user accepts or refuses it in the Vorlo dashboard; the plan changes only once they "
         "accept it.";
}

}  // namespace

std::vector<Tool> plan_tools(LazyStore& lazy) {
  // One shared schema for the tools that take only a plan id.
  const json id_only = {{"type", "object"},
                        {"properties", {{"plan_id", plan_id_schema()}}},
                        {"required", {"plan_id"}}};
  // Every handler captures lazy by reference. The tools that record an origin also take the
  // Caller.
  return {
      {"plan_create",
       "Create a plan for a piece of work, as a draft the user approves in the Vorlo dashboard "
       "before you start. A plan has phases; each phase has steps with an instruction, a "
       "checklist of completion criteria and a deliverable. After each phase the user approves "
       "the work before you receive the next phase's steps.",
       {{"type", "object"},
        {"properties",
         {{"goal", {{"type", "string"}, {"description", "What the plan is for."}}},
          {"project", {{"type", "string"}, {"description", "A short project name."}}},
          {"phases",
           {{"type", "array"},
            {"minItems", 1},
            {"items",
             {{"type", "object"},
              {"properties",
               {{"title", {{"type", "string"}}},
                {"steps", {{"type", "array"}, {"minItems", 1}, {"items", step_schema()}}}}},
              {"required", {"title", "steps"}}}}}}}},
        {"required", {"goal", "project", "phases"}}},
       [&lazy](const json& a, const Caller& c) { return create(lazy, a, c); }},
      {"plan_list",
       "List the plans with their status and progress.",
       {{"type", "object"},
        {"properties",
         {{"project", {{"type", "string"}, {"description", "Only this project (optional)."}}}}}},
       [&lazy](const json& a, const Caller&) { return list(lazy, a); }},
      {"plan_get",
       "Read a plan: its phases, steps with their status and step_id, and pending amendments.",
       id_only, [&lazy](const json& a, const Caller&) { return get(lazy, a); }},
      {"plan_next_step",
       "Get the step to carry out now and mark it in progress. Says instead when the plan or a "
       "completed phase waits for the user's approval: then do not go on.",
       id_only, [&lazy](const json& a, const Caller&) { return next(lazy, a); }},
      {"plan_close_step",
       "Close a step of the open phase with what you delivered and one proof per checklist "
       "entry, in checklist order (empty text for an entry without proof).",
       {{"type", "object"},
        {"properties",
         {{"plan_id", plan_id_schema()},
          {"step_id", {{"type", "string"}}},
          {"deliverable", {{"type", "string"}, {"description", "What the step produced."}}},
          {"proofs", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
        {"required", {"plan_id", "step_id", "deliverable", "proofs"}}},
       [&lazy](const json& a, const Caller& c) { return close(lazy, a, c); }},
      {"plan_propose_amendment",
       "Propose a change to an approved plan; it applies once the user accepts it. Operations: "
       "add (step, phase, optional position), remove (step_id), modify (step_id, step), move "
       "(step_id, phase, optional position). Closed steps and approved phases cannot change.",
       {{"type", "object"},
        {"properties",
         {{"plan_id", plan_id_schema()},
          {"justification", {{"type", "string"}, {"description", "Why the plan must change."}}},
          {"operations",
           {{"type", "array"},
            {"minItems", 1},
            {"items",
             {{"type", "object"},
              {"properties",
               {{"op", {{"type", "string"}, {"enum", {"add", "remove", "modify", "move"}}}},
                {"step_id", {{"type", "string"}}},
                {"step", step_schema()},
                {"phase", {{"type", "integer"}, {"minimum", 1}}},
                {"position", {{"type", "integer"}, {"minimum", 1}}}}},
              {"required", {"op"}}}}}}}},
        {"required", {"plan_id", "justification", "operations"}}},
       [&lazy](const json& a, const Caller& c) { return amend(lazy, a, c); }},
  };
}

}  // namespace vorlo::mcp
