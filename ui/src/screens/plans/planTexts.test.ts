import { describe, expect, it } from "vitest";
import { eventLine, operationText, planDate, verdictText, waitingMarks } from "./planTexts";
import type { Operation, Phase, PlanEvent, PlanSummary } from "./planTypes";

describe("waitingMarks", () => {
  const summary = (fields: Partial<PlanSummary>): PlanSummary => ({
    plan_id: "p",
    project: "x",
    goal: "g",
    status: "active",
    progress: { percent: 0, closed: 0, total: 0 },
    phases_validated: 0,
    phase_count: 1,
    pending_amendments: 0,
    ...fields,
  });

  it.each<[string, Partial<PlanSummary>, string[], string[]]>([
    ["nothing waits", { awaiting_validation: 0 }, [], []],
    ["no phase number", { awaiting_validation: null }, [], []],
    ["a draft", { status: "draft" }, ["Plan à valider"], ["Plan to approve"]],
    ["a phase", { awaiting_validation: 2 }, ["Phase 2 à valider"], ["Phase 2 to approve"]],
    ["one amendment", { pending_amendments: 1 }, ["1 avenant en attente"], ["1 amendment pending"]],
    ["three amendments", { pending_amendments: 3 }, ["3 avenants en attente"], ["3 amendments pending"]],
    [
      "all marks in order",
      { status: "draft", awaiting_validation: 1, pending_amendments: 2 },
      ["Plan à valider", "Phase 1 à valider", "2 avenants en attente"],
      ["Plan to approve", "Phase 1 to approve", "2 amendments pending"],
    ],
  ])("%s", (_, fields, french, english) => {
    expect(waitingMarks(summary(fields), "fr")).toEqual(french);
    expect(waitingMarks(summary(fields), "en")).toEqual(english);
  });
});

describe("eventLine", () => {
  const phases: Phase[] = [
    {
      number: 1,
      title: "Start",
      status: "open",
      steps: [{ step_id: "s1", number: 1, title: "Write tests", status: "closed", instruction: "", checklist: [], deliverable: "" }],
    },
  ];

  it.each<[string, PlanEvent, string | null, string | null]>([
    ["a closure memory is left out", { kind: "closure_memory", actor: "ai:claude" }, null, null],
    ["an unknown kind shows itself", { kind: "plan_forked" }, "plan_forked", "plan_forked"],
    [
      "a user decision from the dashboard",
      { kind: "plan_validated", actor: "user", via: "dashboard" },
      "Plan validé · Vous, depuis le tableau de bord",
      "Plan approved · You, from the dashboard",
    ],
    [
      "a closed step with its title",
      { kind: "step_closed", actor: "ai:claude", via: "ai:claude", step_id: "s1" },
      "Étape close : «\u00a0Write tests\u00a0» · IA · claude, depuis l'IA · claude",
      'Step closed: "Write tests" · AI · claude, from the AI · claude',
    ],
    ["a closed step no longer in the plan", { kind: "step_closed", step_id: "gone" }, "Étape close", "Step closed"],
    [
      "a phase refusal with its comment",
      { kind: "phase_rejected", phase: 2, actor: "user", via: "dashboard", comment: "Redo it" },
      "Phase 2 refusée · Vous, depuis le tableau de bord · «\u00a0Redo it\u00a0»",
      'Phase 2 rejected · You, from the dashboard · "Redo it"',
    ],
    ["a stopped run hides its comment", { kind: "run_stopped", actor: "runner:ci", comment: "x" }, "Exécution automatique arrêtée · Exécutant · ci", "Automatic run stopped · Executor · ci"],
    ["a paused step hides its comment", { kind: "step_paused", step_id: "s1", comment: "x" }, "Étape mise en pause : «\u00a0Write tests\u00a0»", 'Step paused: "Write tests"'],
    ["an unknown origin adds nothing", { kind: "amendment_accepted", version: 3, actor: "cron", via: "cli" }, "Avenant accepté, version 3 · cron", "Amendment approved, version 3 · cron"],
  ])("%s", (_, event, french, english) => {
    expect(eventLine(event, phases, "fr")).toBe(french);
    expect(eventLine(event, phases, "en")).toBe(english);
  });
});

describe("operationText", () => {
  const step = { title: "New" };
  it.each<[Operation, string, string]>([
    [{ op: "remove", step_id: "s9" }, "Retirer une étape qui n'est plus dans le plan", "Remove a step no longer in the plan"],
    [{ op: "add", step_id: "s9", step, phase: 1 }, "Changer une étape qui n'est plus dans le plan", "Change a step no longer in the plan"],
    [{ op: "add", step, phase: 2 }, "Ajouter «\u00a0New\u00a0» en phase 2", 'Add "New" to phase 2'],
    [{ op: "remove", step_id: "s1", target_title: "Old" }, "Retirer «\u00a0Old\u00a0»", 'Remove "Old"'],
    [{ op: "modify", step_id: "s1", target_title: "Old", step }, "Remplacer «\u00a0Old\u00a0» par «\u00a0New\u00a0»", 'Replace "Old" with "New"'],
    [{ op: "move", step_id: "s1", target_title: "Old", phase: 3 }, "Déplacer «\u00a0Old\u00a0» en phase 3", 'Move "Old" to phase 3'],
    [{ op: "reorder", step_id: "s1", target_title: "Old", phase: 3, position: 0 }, "Déplacer «\u00a0Old\u00a0» en phase 3, position 0", 'Move "Old" to phase 3, position 0'],
  ])("%j", (operation, french, english) => {
    expect(operationText(operation, "fr")).toBe(french);
    expect(operationText(operation, "en")).toBe(english);
  });
});

describe("verdictText", () => {
  const criteria = [{ verdict: "ok" }, { verdict: "ko" }, { verdict: "ok" }];
  it("names the checker AI for a runner and counts the met criteria", () => {
    expect(verdictText({ by: "runner:judge", criteria }, "fr")).toBe(" · vérifié par l'IA vérificatrice · judge (2/3 critères remplis)");
    expect(verdictText({ by: "ai:claude", criteria: [{ verdict: "ok" }] }, "en")).toBe(" · checked by AI · claude (1/1 criteria met)");
    expect(verdictText(null, "en")).toBe("");
  });
});

describe("planDate", () => {
  it("gives the medium date and the 24-hour time in this computer's zone, or nothing", () => {
    const zone = process.env.TZ;
    process.env.TZ = "Europe/Paris";
    try {
      expect(planDate("2026-03-31T23:30:00Z", "fr")).toBe("1 avr. 2026, 01:30");
      expect(planDate("2026-03-31T23:30:00Z", "en")).toBe("1 Apr 2026, 01:30");
      expect(planDate("2026-07-14T12:05:00Z", "en")).toBe("14 Jul 2026, 14:05");
      expect(planDate("", "fr")).toBe("");
      expect(planDate(undefined, "fr")).toBe("");
      expect(planDate("yesterday", "fr")).toBe("");
    } finally {
      process.env.TZ = zone;
    }
  });
});
