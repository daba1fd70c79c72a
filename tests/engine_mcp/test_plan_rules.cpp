// Plan life: decisions of the user, step closures and amendments of the assistant.
#include <gtest/gtest.h>

#include <functional>

#include "plans/plan_rules.h"
#include "plans/sensitive_content.h"

namespace vorlo::plans {
namespace {

const Origin kAi{"ai:claude", "mcp", "2026-01-01T10:00:00Z"};
const Origin kUser{"user", "dashboard", "2026-01-01T11:00:00Z"};

// Phase 1 has two steps (the first with a two-entry checklist), phase 2 one step.
Plan draft() {
  auto plan = create_plan("plan-1", "Ship the release", "vorlo",
                          {{"Build",
                            {{"Compile", "run make", {"builds", "no warnings"}, "a binary"},
                             {"Test", "run tests", {}, "a report"}}},
                           {"Publish", {{"Upload", "upload it", {}, "a link"}}}},
                          kAi);
  EXPECT_TRUE(plan) << plan.error().text;
  return *plan;
}

Decision decision(const json& body) { return *parse_decision(body); }

// The code a refusal carries, taken from its kind; its text is that same code.
std::string refusal(const PlanError& error) {
  EXPECT_EQ(error.text, code(error.kind));
  return std::string(code(error.kind));
}

void decide(Plan& plan, const json& body) {
  auto ok = apply_decision(plan, decision(body), kUser);
  ASSERT_TRUE(ok) << ok.error().text;
}

void close(Plan& plan, const std::string& step_id, std::vector<std::string> proofs = {}) {
  auto ok = close_step(plan, step_id, "done", std::move(proofs), std::nullopt, kAi);
  ASSERT_TRUE(ok) << ok.error().text;
}

Plan active() {
  Plan plan = draft();
  decide(plan, {{"target", "plan"}, {"decision", "accept"}});
  return plan;
}

Plan phase1_done() {
  Plan plan = active();
  close(plan, "step-1", {"log", "log"});
  close(plan, "step-2");
  return plan;
}

Plan with_amendment(std::vector<Operation> ops) {
  Plan plan = active();
  auto id = propose_amendment(plan, "better order", std::move(ops), kAi);
  EXPECT_TRUE(id) << id.error().text;
  return plan;
}

Plan amendment_then_step_closed() {
  Plan plan = with_amendment({{.op = "remove", .step_id = "step-2"}});
  close(plan, "step-2");
  return plan;
}

Plan amendment_decided() {
  Plan plan = with_amendment({{.op = "remove", .step_id = "step-2"}});
  decide(plan, {{"target", "amendment"}, {"decision", "reject"}, {"amendment_id", "amend-1"}});
  return plan;
}

Plan done() {
  Plan plan = phase1_done();
  decide(plan, {{"target", "phase"}, {"decision", "accept"}, {"phase", 1}});
  close(plan, "step-3");
  decide(plan, {{"target", "phase"}, {"decision", "accept"}, {"phase", 2}});
  return plan;
}

Plan abandoned() {
  Plan plan = draft();
  decide(plan, {{"target", "plan"}, {"decision", "reject"}});
  return plan;
}

struct DecisionCase {
  const char* name;
  std::function<Plan()> state;
  json body;
  const char* code;  // "" = accepted
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class PlanDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PlanDecision, AnswersWithItsCode) {
  const auto& c = GetParam();
  Plan plan = c.state();
  const Plan before = plan;
  auto parsed = parse_decision(c.body);
  PlanResult<void> outcome = parsed ? apply_decision(plan, *parsed, kUser)
                                    : PlanResult<void>(std::unexpected(parsed.error()));
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(outcome) << outcome.error().text;
  } else {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(refusal(outcome.error()), c.code);
    EXPECT_EQ(to_document(plan), to_document(before)) << "a refused decision changes nothing";
  }
}

json phase(const char* d, int n) { return {{"target", "phase"}, {"decision", d}, {"phase", n}}; }
json amendment(const char* d, const char* id) {
  return {{"target", "amendment"}, {"decision", d}, {"amendment_id", id}};
}
json plan_decision(const char* d) { return {{"target", "plan"}, {"decision", d}}; }

INSTANTIATE_TEST_SUITE_P(
    Table, PlanDecision,
    ::testing::Values(
        DecisionCase{"accept_draft", draft, plan_decision("accept"), ""},
        DecisionCase{"reject_draft", draft, plan_decision("reject"), ""},
        DecisionCase{"accept_active_plan", active, plan_decision("accept"), "not_draft"},
        DecisionCase{"accept_abandoned_plan", abandoned, plan_decision("accept"), "plan_closed"},
        DecisionCase{"reject_done_plan", done, plan_decision("reject"), "plan_closed"},
        DecisionCase{"phase_of_draft", draft, phase("accept", 1), "plan_not_active"},
        DecisionCase{"phase_of_done_plan", done, phase("accept", 2), "plan_closed"},
        DecisionCase{"phase_with_open_steps", active, phase("accept", 1), "phase_not_complete"},
        DecisionCase{"later_phase", phase1_done, phase("accept", 2), "wrong_phase"},
        DecisionCase{"unknown_phase", phase1_done, phase("accept", 9), "wrong_phase"},
        DecisionCase{"accept_completed_phase", phase1_done, phase("accept", 1), ""},
        DecisionCase{"reject_completed_phase", phase1_done, phase("reject", 1), ""},
        DecisionCase{"comment_too_long",
                     phase1_done,
                     {{"target", "phase"},
                      {"decision", "reject"},
                      {"phase", 1},
                      {"comment", std::string(1001, 'a')}},
                     "too_long"},
        DecisionCase{"comment_with_card",
                     phase1_done,
                     {{"target", "phase"},
                      {"decision", "reject"},
                      {"phase", 1},
                      {"comment", "paid with 4111 1111 1111 1111"}},
                     "sensitive_content"},
        DecisionCase{"comment_with_password",
                     phase1_done,
                     {{"target", "phase"},
                      {"decision", "reject"},
                      {"phase", 1},
                      {"comment", "mot de passe : hunter2"}},
                     "sensitive_content"},
        DecisionCase{"unknown_amendment", active, amendment("accept", "amend-9"),
                     "unknown_amendment"},
        DecisionCase{"amendment_already_decided", amendment_decided, amendment("accept", "amend-1"),
                     "amendment_decided"},
        DecisionCase{"amendment_on_closed_step", amendment_then_step_closed,
                     amendment("accept", "amend-1"), "step_closed"},
        DecisionCase{"accept_amendment",
                     [] { return with_amendment({{.op = "remove", .step_id = "step-2"}}); },
                     amendment("accept", "amend-1"), ""},
        DecisionCase{"unknown_target",
                     draft,
                     {{"target", "step"}, {"decision", "accept"}},
                     "invalid_decision"},
        DecisionCase{
            "unknown_verb", draft, {{"target", "plan"}, {"decision", "maybe"}}, "invalid_decision"},
        DecisionCase{"phase_without_number",
                     phase1_done,
                     {{"target", "phase"}, {"decision", "accept"}},
                     "invalid_decision"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanLife, RunsFromDraftToDone) {
  Plan plan = draft();
  EXPECT_EQ(next_step(plan).state, "awaiting_plan_approval");
  decide(plan, plan_decision("accept"));
  EXPECT_EQ(plan.status, "active");
  ASSERT_EQ(plan.versions.size(), 1u);

  NextStep next = next_step(plan);
  ASSERT_EQ(next.state, "step");
  EXPECT_EQ(next.step->step_id, "step-1");
  EXPECT_EQ(plan.phases[0].steps[0].status, "in_progress");

  close(plan, "step-1", {"log", "log"});
  close(plan, "step-2");
  EXPECT_EQ(plan.phases[0].status, "awaiting_validation");
  // No step of phase 2 until the user approves phase 1.
  EXPECT_EQ(next_step(plan).state, "awaiting_phase_approval");
  EXPECT_EQ(refusal(close_step(plan, "step-3", "x", {}, std::nullopt, kAi).error()), "wrong_phase");

  decide(plan, phase("accept", 1));
  EXPECT_EQ(plan.phases[1].status, "open");
  EXPECT_EQ(next_step(plan).step->step_id, "step-3");
  close(plan, "step-3");
  decide(plan, phase("accept", 2));
  EXPECT_EQ(plan.status, "done");
  EXPECT_EQ(summary_json(plan)["progress"], json({{"percent", 100}, {"closed", 3}, {"total", 3}}));
  EXPECT_EQ(plan.events.back().kind, "plan_completed");
}

TEST(PlanLife, DashboardDecisionsAreRecordedAsTheUser) {
  Plan plan = phase1_done();
  decide(plan,
         {{"target", "phase"}, {"decision", "reject"}, {"phase", 1}, {"comment", "redo tests"}});
  const Event& e = plan.events.back();
  EXPECT_EQ(e.kind, "phase_rejected");
  EXPECT_EQ(e.actor, "user");
  EXPECT_EQ(e.via, "dashboard");
  EXPECT_EQ(e.comment, "redo tests");
  // A refused phase still awaits approval, so the user can change their mind.
  EXPECT_EQ(plan.phases[0].status, "awaiting_validation");
  EXPECT_EQ(summary_json(plan)["awaiting_validation"], 1);
}

TEST(PlanLife, BlankCommentIsDropped) {
  Plan plan = phase1_done();
  decide(plan, {{"target", "phase"}, {"decision", "reject"}, {"phase", 1}, {"comment", "   "}});
  EXPECT_FALSE(plan.events.back().comment.has_value());
}

TEST(PlanLife, ClosingNeedsOneProofPerChecklistEntry) {
  Plan plan = active();
  EXPECT_EQ(refusal(close_step(plan, "step-1", "bin", {"only one"}, std::nullopt, kAi).error()),
            "proofs_mismatch");
  EXPECT_EQ(refusal(close_step(plan, "step-9", "bin", {}, std::nullopt, kAi).error()),
            "unknown_step");
  close(plan, "step-1", {"a", "b"});
  EXPECT_EQ(refusal(close_step(plan, "step-1", "bin", {"a", "b"}, std::nullopt, kAi).error()),
            "step_closed");
}

TEST(PlanLife, AcceptedAmendmentMakesANewVersionAndReopensARefusedPhase) {
  Plan plan = phase1_done();
  decide(plan, phase("reject", 1));
  auto id = propose_amendment(
      plan, "add a fix",
      {{.op = "add", .step = Step{.title = "Fix flaky test"}, .phase = 1, .position = 1}}, kAi);
  ASSERT_TRUE(id) << id.error().text;
  EXPECT_EQ(detail_json(plan)["pending_amendments"].size(), 1u);
  EXPECT_EQ(summary_json(plan)["pending_amendments"], 1);

  decide(plan, amendment("accept", id->c_str()));
  EXPECT_EQ(plan.version, 2);
  EXPECT_EQ(plan.versions.back().amendment_id, *id);
  EXPECT_EQ(plan.phases[0].status, "open");
  EXPECT_EQ(plan.phases[0].steps.front().title, "Fix flaky test");
  EXPECT_EQ(next_step(plan).step->title, "Fix flaky test");
  EXPECT_TRUE(detail_json(plan)["pending_amendments"].empty());
}

TEST(PlanLife, ProposalsThatCannotApplyAreRefused) {
  struct Case {
    const char* name;
    std::vector<Operation> ops;
    const char* code;
  };
  const Case cases[] = {
      {"unknown step", {{.op = "remove", .step_id = "step-9"}}, "unknown_step"},
      {"same step twice",
       {{.op = "remove", .step_id = "step-2"}, {.op = "move", .step_id = "step-2", .phase = 2}},
       "duplicate_target"},
      {"no such phase", {{.op = "add", .step = Step{.title = "x"}, .phase = 7}}, "invalid_phase"},
      {"empties a phase", {{.op = "remove", .step_id = "step-3"}}, "empty_phase"},
      {"add without step", {{.op = "add", .phase = 1}}, "step_title_required"},
      {"odd operation", {{.op = "rename", .step_id = "step-1"}}, "unknown_operation"},
  };
  for (const auto& c : cases) {
    Plan plan = active();
    auto id = propose_amendment(plan, "why", c.ops, kAi);
    ASSERT_FALSE(id) << c.name;
    EXPECT_EQ(refusal(id.error()), c.code) << c.name;
  }
  Plan plan = done();
  EXPECT_EQ(
      refusal(
          propose_amendment(plan, "late", {{.op = "remove", .step_id = "step-1"}}, kAi).error()),
      "plan_closed");
}

TEST(PlanLife, AmendmentOnAnApprovedPhaseGoesStale) {
  Plan plan = phase1_done();
  // Proposed while phase 1 awaits approval, accepted after the user approved it.
  auto id = propose_amendment(
      plan, "redo", {{.op = "modify", .step_id = "step-3", .step = Step{.title = "Upload twice"}}},
      kAi);
  ASSERT_TRUE(id);
  auto id2 =
      propose_amendment(plan, "more", {{.op = "add", .step = Step{.title = "x"}, .phase = 1}}, kAi);
  ASSERT_TRUE(id2);
  decide(plan, phase("accept", 1));
  auto stale = apply_decision(plan, decision(amendment("accept", id2->c_str())), kUser);
  EXPECT_EQ(refusal(stale.error()), "phase_validated");
  decide(plan, amendment("accept", id->c_str()));
  EXPECT_EQ(plan.phases[1].steps[0].title, "Upload twice");
}

TEST(PlanCreation, RefusesMalformedPlans) {
  EXPECT_EQ(refusal(create_plan("p", " ", "x", {{"a", {{"s"}}}}, kAi).error()), "goal_required");
  EXPECT_EQ(refusal(create_plan("p", "g", "x", {}, kAi).error()), "no_phases");
  EXPECT_EQ(refusal(create_plan("p", "g", "x", {{"a", {}}}, kAi).error()), "empty_phase");
  EXPECT_EQ(refusal(create_plan("p", "g", "x", {{"a", {{""}}}}, kAi).error()),
            "step_title_required");
  EXPECT_EQ(
      refusal(create_plan("p", "g", "x", {{"a", std::vector<StepDraft>(51, {"s"})}}, kAi).error()),
      "too_many_steps");
}

TEST(PlanDocument, SurvivesARoundTrip) {
  Plan plan = active();
  ASSERT_TRUE(
      close_step(plan, "step-1", "bin", {"a", ""}, Verdict{"runner:checker", {"ok", "no"}}, kAi));
  close(plan, "step-2");
  decide(plan, phase("reject", 1));
  ASSERT_TRUE(propose_amendment(
      plan, "j",
      {{.op = "add", .step = Step{.title = "x", .checklist = {"c"}}, .phase = 2, .position = 1}},
      kAi));
  EXPECT_EQ(to_document(from_document(to_document(plan))), to_document(plan));
}

TEST(SensitiveContent, SpotsCardsKeysAndPasswords) {
  struct Case {
    const char* text;
    bool sensitive;
  };
  const Case cases[] = {
      {"4111-1111-1111-1111", true},
      {"my card 5500 0000 0000 0004 expires soon", true},
      {"order 1234567890123 was late", false},  // fails the Luhn check
      {"use the key sk-proj-abcdefghijklmnopqrstuv", true},
      {"AKIAIOSFODNN7EXAMPLE", true},
      {"-----BEGIN OPENSSH PRIVATE KEY-----", true},
      {"token aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dE3", true},
      {"commit 3f2a9c1e8b7d6f5a4c3b2a1908f7e6d5c4b3a291", false},
      {"password=hunter2", true},
      {"Le mot de passe est azerty", true},
      {"the password field is too narrow", false},
      {"please redo the tests on phase 2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_sensitive_content(c.text), c.sensitive) << c.text;
}

}  // namespace
}  // namespace vorlo::plans
