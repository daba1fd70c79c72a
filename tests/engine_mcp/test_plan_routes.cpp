// The plans as the dashboard reads and decides them over HTTP.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "plans/plan_routes.h"
#include "plans/plan_rules.h"
#include "plans/plan_store.h"

namespace vorlo::plans {
namespace {

class PlanRoutes : public ::testing::Test, public EngineFixture {
 protected:
  // Each test starts with one draft plan whose id "plan a/b" holds a space and a slash, so routes
  // get it percent-encoded as %20 and %2F.
  void SetUp() override {
    register_plan_routes(router, *store);
    auto plan = create_plan("plan a/b", "Ship", "vorlo", {{"Build", {{"Compile"}}}},
                            {"ai:claude", "mcp", "2026-01-01T00:00:00Z"});
    auto db = store->acquire().value();
    // The plan is inserted straight into the store, so setup goes through no route.
    ASSERT_TRUE(insert_plan(*db, *plan));
  }
};

TEST_F(PlanRoutes, ListsDetailsAndDecides) {
  auto list = call("GET", "/plans");
  ASSERT_EQ(list.body["plans"].size(), 1u);
  EXPECT_EQ(list.body["plans"][0]["status"], "draft");
  EXPECT_EQ(list.body["plans"][0]["pending_amendments"], 0);

  auto decided =
      call("POST", "/plans/plan%20a%2Fb/decision", {{"target", "plan"}, {"decision", "accept"}});
  EXPECT_EQ(decided.status, 200);
  auto detail = call("GET", "/plans/plan%20a%2Fb").body["plan"];
  EXPECT_EQ(detail["status"], "active");
  EXPECT_EQ(detail["phases"][0]["status"], "open");
  EXPECT_EQ(detail["events"].back()["actor"], "user");
  EXPECT_EQ(detail["events"].back()["via"], "dashboard");
  EXPECT_TRUE(detail["pending_amendments"].is_array());
}

TEST_F(PlanRoutes, RefusalsCarryTheCodeAsTheWholeDetail) {
  struct Case {
    const char* target;
    nlohmann::json body;
    int status;
    const char* detail;
  };
  // The detail is the bare fault code: 404 for an unknown plan, 409 for a phase decision while the
  // plan is still a draft, and 400 for a 1200-character comment or an unknown target.
  const Case cases[] = {
      {"/plans/nope/decision", {{"target", "plan"}, {"decision", "accept"}}, 404, "not_found"},
      {"/plans/plan%20a%2Fb/decision",
       {{"target", "phase"}, {"decision", "accept"}, {"phase", 1}},
       409,
       "plan_not_active"},
      {"/plans/plan%20a%2Fb/decision",
       {{"target", "plan"}, {"decision", "reject"}, {"comment", std::string(1200, 'x')}},
       400,
       "too_long"},
      {"/plans/plan%20a%2Fb/decision",
       {{"target", "everything"}, {"decision", "accept"}},
       400,
       "invalid_decision"},
  };
  for (const auto& c : cases) {
    auto a = call("POST", c.target, c.body);
    EXPECT_EQ(a.status, c.status) << c.detail;
    EXPECT_EQ(a.body["detail"], c.detail);
  }
  // A GET of an unknown plan answers with the same code.
  EXPECT_EQ(call("GET", "/plans/nope").body["detail"], "not_found");
}

TEST_F(PlanRoutes, AChangeKeepsItsFaultAndLeavesTheStoredPlanAsItWas) {
  // One lease serves every case below and is released before the final HTTP call.
  auto db = store->acquire().value();
  const struct {
    const char* name;
    const char* plan_id;
    Fault refused;  // what the change answers
    Fault expected;
  } cases[] = {
      {"unknown plan", "nope", Fault::WrongPhase, Fault::NotFound},
      {"the rule's refusal", "plan a/b", Fault::WrongPhase, Fault::WrongPhase},
      {"another refusal", "plan a/b", Fault::TooLong, Fault::TooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The change edits the goal before refusing. find_plan still reads "Ship" afterwards, so a
    // refused change is not written.
    auto out = update_plan(*db, c.plan_id, [&](Plan& plan) -> PlanResult<void> {
      plan.goal = "changed";
      return refuse(c.refused);
    });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, c.expected);
    // The error text is exactly the fault's code.
    EXPECT_EQ(out.error().text, code(c.expected));
    EXPECT_EQ(find_plan(*db, "plan a/b").value()->goal, "Ship");
  }

  // A stored document that cannot be read makes update_plan fail with Fault::Store, even for a
  // change that does nothing.
  ASSERT_TRUE(db->exec("UPDATE plans SET doc = 'not a plan'"));
  auto unreadable = update_plan(*db, "plan a/b", [](Plan&) -> PlanResult<void> { return {}; });
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, Fault::Store);
  { auto released = std::move(db); }
  EXPECT_EQ(
      call("POST", "/plans/plan%20a%2Fb/decision", {{"target", "plan"}, {"decision", "accept"}})
          .status,
      500);
}

}  // namespace
}  // namespace vorlo::plans
