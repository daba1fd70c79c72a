/*
 * Converts plans between their structs and the JSON kept as a document, and builds the summary and
 * detail views. The readers never throw on bad input: a missing field, or one of another kind,
 * becomes an empty string, 0, an empty list or an empty optional, so from_document accepts any
 * JSON. to_document writes every stored field. summary_json counts progress over phases and steps,
 * and detail_json extends that summary with the plan's contents.
 */
#include "plans/plan.h"

namespace vorlo::plans {
namespace {

// A missing key or a non-string value gives an empty string; find on a j that is not an object
// finds nothing, so any j is accepted.
std::string text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only an integer is read. A float, a string or a missing key gives 0, so in the readers below 0
// also stands for absent.
int number(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

std::vector<std::string> texts(const json& j, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  // A non-string element becomes an empty string in its place, so the list keeps its length and
  // order.
  for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
  return out;
}

template <class T, class F>
std::vector<T> list(const json& j, const char* key, F convert) {
  std::vector<T> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  // convert gets every element, object or not. A non-object element yields a record of defaults,
  // since text and number find nothing in it.
  for (const auto& v : *it) out.push_back(convert(v));
  return out;
}

template <class T, class F>
json array(const std::vector<T>& items, F convert) {
  json out = json::array();
  for (const auto& item : items) out.push_back(convert(item));
  return out;
}

json closure_json(const Closure& c) {
  // verdict is always written, as null when absent, so the key is present either way.
  json j = {{"author", c.author},
            {"created_at", c.created_at},
            {"deliverable", c.deliverable},
            {"proofs", c.proofs},
            {"verdict", nullptr}};
  if (c.verdict) {
    json criteria = json::array();
    // Each criterion is wrapped in an object under "verdict", which closure_from unwraps; an
    // element that is not an object reads back as an empty string.
    for (const auto& v : c.verdict->criteria) criteria.push_back({{"verdict", v}});
    j["verdict"] = {{"by", c.verdict->by}, {"criteria", criteria}};
  }
  return j;
}

Closure closure_from(const json& j) {
  Closure c{text(j, "author"), text(j, "created_at"), text(j, "deliverable"), texts(j, "proofs"),
            std::nullopt};
  // A verdict that is not an object leaves the closure without one.
  if (auto v = j.find("verdict"); v != j.end() && v->is_object())
    c.verdict = Verdict{text(*v, "by"), list<std::string>(*v, "criteria", [](const json& e) {
                          return e.is_object() ? text(e, "verdict") : std::string();
                        })};
  return c;
}

Step step_from(const json& j) {
  Step s{text(j, "step_id"),    text(j, "title"),       text(j, "status"), text(j, "instruction"),
         texts(j, "checklist"), text(j, "deliverable"), std::nullopt};
  if (auto c = j.find("closure"); c != j.end() && c->is_object()) s.closure = closure_from(*c);
  return s;
}

json phase_json(const Phase& p) {
  json steps = json::array();
  for (std::size_t i = 0; i < p.steps.size(); ++i) {
    steps.push_back(step_json(p.steps[i]));
    // Step numbers are not stored in Step. Each is the step's 1-based position in its phase, added
    // after step_json and never read back by step_from.
    steps.back()["number"] = static_cast<int>(i + 1);
  }
  return {{"number", p.number}, {"title", p.title}, {"status", p.status}, {"steps", steps}};
}

Phase phase_from(const json& j) {
  return {number(j, "number"), text(j, "title"), text(j, "status"),
          list<Step>(j, "steps", step_from)};
}

json operation_json(const Operation& o, const Plan* plan) {
  json j = {{"op", o.op}};
  if (!o.step_id.empty()) {
    j["step_id"] = o.step_id;
    // Every step of every phase is scanned; if two steps share the id, the later one's title wins.
    // With no plan, target_title is left out.
    if (plan)
      for (const auto& phase : plan->phases)
        for (const auto& step : phase.steps)
          if (step.step_id == o.step_id) j["target_title"] = step.title;
  }
  if (o.step) j["step"] = step_json(*o.step);
  // A phase of 0 and an empty step_id are left out, while position is written whenever it is set,
  // even at 0.
  if (o.phase) j["phase"] = o.phase;
  if (o.position) j["position"] = *o.position;
  return j;
}

Operation operation_from(const json& j) {
  // A missing phase reads as 0, matching operation_json, which leaves 0 out.
  Operation o{text(j, "op"), text(j, "step_id"), std::nullopt, number(j, "phase"), std::nullopt};
  if (auto s = j.find("step"); s != j.end() && s->is_object()) o.step = step_from(*s);
  if (auto p = j.find("position"); p != j.end() && p->is_number_integer())
    o.position = p->get<int>();
  return o;
}

json amendment_json(const Amendment& a, const Plan* plan) {
  return {{"amendment_id", a.amendment_id},
          {"author", a.author},
          {"created_at", a.created_at},
          {"justification", a.justification},
          {"operations",
           array(a.operations, [&](const Operation& o) { return operation_json(o, plan); })},
          {"status", a.status}};
}

Amendment amendment_from(const json& j) {
  return {text(j, "amendment_id"),
          text(j, "author"),
          text(j, "created_at"),
          text(j, "justification"),
          list<Operation>(j, "operations", operation_from),
          text(j, "status")};
}

json version_json(const Version& v) {
  json j = {
      {"version", v.version}, {"justification", v.justification}, {"created_at", v.created_at}};
  // An empty amendment_id is written as null, which text reads back as empty in version_from.
  j["amendment_id"] = v.amendment_id.empty() ? json() : json(v.amendment_id);
  return j;
}

Version version_from(const json& j) {
  return {number(j, "version"), text(j, "amendment_id"), text(j, "justification"),
          text(j, "created_at")};
}

json event_json(const Event& e) {
  json j = {{"kind", e.kind}, {"actor", e.actor}, {"via", e.via}, {"at", e.at}};
  if (e.comment) j["comment"] = *e.comment;
  // A phase or version of 0 and an empty step_id are left out; event_from reads them back as 0 and
  // as empty.
  if (e.phase) j["phase"] = e.phase;
  if (e.version) j["version"] = e.version;
  if (!e.step_id.empty()) j["step_id"] = e.step_id;
  return j;
}

Event event_from(const json& j) {
  Event e{text(j, "kind"), text(j, "actor"),   text(j, "via"),       text(j, "at"),
          std::nullopt,    number(j, "phase"), number(j, "version"), text(j, "step_id")};
  if (auto c = j.find("comment"); c != j.end() && c->is_string()) e.comment = c->get<std::string>();
  return e;
}

struct Progress {
  // awaiting holds the number of the first phase awaiting validation, or 0 if none does.
  int closed = 0, total = 0, validated = 0, awaiting = 0;
};

Progress progress_of(const Plan& plan) {
  Progress p;
  for (const auto& phase : plan.phases) {
    if (phase.status == "validated") ++p.validated;
    if (phase.status == "awaiting_validation" && !p.awaiting) p.awaiting = phase.number;
    for (const auto& step : phase.steps) {
      ++p.total;
      // Only the status "closed" adds to closed; every other status counts toward total only.
      if (step.status == "closed") ++p.closed;
    }
  }
  return p;
}

}  // namespace

json step_json(const Step& s) {
  return {{"step_id", s.step_id},
          {"title", s.title},
          {"status", s.status},
          {"instruction", s.instruction},
          {"checklist", s.checklist},
          {"deliverable", s.deliverable},
          {"closure", s.closure ? closure_json(*s.closure) : json()}};
}

// Amendments are written without target_title because plan is nullptr; detail_json resolves titles
// against the plan.
json to_document(const Plan& plan) {
  return {{"plan_id", plan.plan_id},
          {"project", plan.project},
          {"goal", plan.goal},
          {"status", plan.status},
          {"version", plan.version},
          {"phases", array(plan.phases, phase_json)},
          {"amendments",
           array(plan.amendments, [](const Amendment& a) { return amendment_json(a, nullptr); })},
          {"versions", array(plan.versions, version_json)},
          {"events", array(plan.events, event_json)},
          {"created_at", plan.created_at},
          {"updated_at", plan.updated_at},
          {"next_step", plan.next_step},
          {"next_amendment", plan.next_amendment}};
}

// Nothing is checked: counters and ids come back as found, defaulting to 0 or empty.
Plan from_document(const json& doc) {
  Plan plan;
  plan.plan_id = text(doc, "plan_id");
  plan.project = text(doc, "project");
  plan.goal = text(doc, "goal");
  plan.status = text(doc, "status");
  plan.version = number(doc, "version");
  plan.phases = list<Phase>(doc, "phases", phase_from);
  plan.amendments = list<Amendment>(doc, "amendments", amendment_from);
  plan.versions = list<Version>(doc, "versions", version_from);
  plan.events = list<Event>(doc, "events", event_from);
  plan.created_at = text(doc, "created_at");
  plan.updated_at = text(doc, "updated_at");
  plan.next_step = number(doc, "next_step");
  plan.next_amendment = number(doc, "next_amendment");
  return plan;
}

// pending_amendments is a count here; detail_json replaces it with a list.
json summary_json(const Plan& plan) {
  const Progress p = progress_of(plan);
  int pending = 0;
  for (const auto& a : plan.amendments)
    if (a.status == "pending") ++pending;
  // percent uses integer division: 2 of 3 steps closed gives 66, and a plan with no steps gives 0.
  // awaiting_validation is null when no phase awaits validation.
  return {{"plan_id", plan.plan_id},
          {"project", plan.project},
          {"goal", plan.goal},
          {"status", plan.status},
          {"progress",
           {{"percent", p.total ? p.closed * 100 / p.total : 0},
            {"closed", p.closed},
            {"total", p.total}}},
          {"phases_validated", p.validated},
          {"phase_count", static_cast<int>(plan.phases.size())},
          {"awaiting_validation", p.awaiting ? json(p.awaiting) : json()},
          {"pending_amendments", pending},
          {"created_at", plan.created_at},
          {"updated_at", plan.updated_at}};
}

json detail_json(const Plan& plan) {
  json j = summary_json(plan);
  j["version"] = plan.version;
  j["phases"] = array(plan.phases, phase_json);
  json pending = json::array();
  // Only pending amendments are listed, each with its target titles resolved against this plan;
  // the others are left out.
  for (const auto& a : plan.amendments)
    if (a.status == "pending") pending.push_back(amendment_json(a, &plan));
  j["pending_amendments"] = std::move(pending);
  j["versions"] = array(plan.versions, version_json);
  j["events"] = array(plan.events, event_json);
  return j;
}

}  // namespace vorlo::plans
