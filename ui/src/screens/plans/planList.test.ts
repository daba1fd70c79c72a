import { describe, expect, it } from "vitest";
import { filterPlans, groupPlans, phaseRefused } from "./planList";
import type { PlanEvent, PlanSummary } from "./planTypes";

const plan = (plan_id: string, project: string): PlanSummary => ({
  plan_id,
  project,
  goal: plan_id,
  status: "active",
  progress: { percent: 0, closed: 0, total: 1 },
  phases_validated: 0,
  phase_count: 1,
  pending_amendments: 0,
});

const order = (plans: PlanSummary[], lang: string) =>
  groupPlans(plans, lang).map((group) => `${group.project}:${group.plans.map((p) => p.plan_id).join(",")}`);

describe("groupPlans", () => {
  it.each(["fr", "en"])("sorts groups ignoring case and accents, in %s", (lang) => {
    const plans = [plan("1", "zeta"), plan("2", "Étoile"), plan("3", "alpha"), plan("4", "eau"), plan("5", "zeta")];
    expect(order(plans, lang)).toEqual(["alpha:3", "eau:4", "Étoile:2", "zeta:1,5"]);
  });

  it("keeps projects that differ only in case apart, in the order they first appear", () => {
    const plans = [plan("1", "Vorlo"), plan("2", "vorlo"), plan("3", "Vorlo"), plan("4", "VORLO")];
    expect(order(plans, "fr")).toEqual(["Vorlo:1,3", "vorlo:2", "VORLO:4"]);
  });
});

describe("filterPlans", () => {
  const plans = [plan("1", "Vorlo"), plan("2", "ÉCOLE"), plan("3", "other"), plan("4", "vorlo")];

  it.each<[string | null, string[]]>([
    [null, ["1", "2", "3", "4"]],
    ["", ["1", "2", "3", "4"]],
    ["VORLO", ["1", "4"]],
    ["école", ["2"]],
    ["ecole", []],
    ["missing", []],
  ])("active project %j keeps %j", (active, ids) => {
    expect(filterPlans(plans, active).map((p) => p.plan_id)).toEqual(ids);
  });
});

describe("phaseRefused", () => {
  const ev = (kind: string, phase: number): PlanEvent => ({ kind, phase });

  it.each<[string, PlanEvent[], boolean]>([
    ["no event", [], false],
    ["completed only", [ev("phase_completed", 2)], false],
    ["rejected after completion", [ev("phase_completed", 2), ev("phase_rejected", 2)], true],
    ["another phase completes later", [ev("phase_rejected", 2), ev("phase_completed", 3)], true],
    ["completed again after the refusal", [ev("phase_rejected", 2), ev("phase_completed", 2)], false],
    ["other kinds do not count", [ev("phase_rejected", 2), ev("phase_validated", 2)], true],
  ])("%s", (_, events, refused) => {
    expect(phaseRefused(2, events)).toBe(refused);
  });
});
