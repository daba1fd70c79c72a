// Which plans the list shows and in what order.
import type { Phase, PlanEvent, PlanSummary } from "./planTypes";

const lowerFr = (text: string) => text.toLocaleLowerCase("fr");

/** With an active project, the plans of that project whatever its letter case; else all of them. */
export function filterPlans(plans: PlanSummary[], activeProject: string | null): PlanSummary[] {
  if (!activeProject) return plans;
  const wanted = lowerFr(activeProject);
  return plans.filter((plan) => lowerFr(plan.project) === wanted);
}

export interface PlanGroup {
  project: string;
  plans: PlanSummary[];
}

/**
 * Groups by the exact project text, then orders the groups by name in the language's collation at
 * base strength (case and accents aside); equal names keep the order of their first plan.
 */
export function groupPlans(plans: PlanSummary[], lang: string): PlanGroup[] {
  const groups = new Map<string, PlanSummary[]>();
  for (const plan of plans) {
    const group = groups.get(plan.project);
    if (group) group.push(plan);
    else groups.set(plan.project, [plan]);
  }
  const collator = new Intl.Collator(lang === "fr" ? "fr" : "en", { sensitivity: "base" });
  return [...groups]
    .map(([project, members]) => ({ project, plans: members }))
    .sort((a, b) => collator.compare(a.project, b.project));
}

/** The first phase waiting for the user's approval. */
export function awaitingPhase(phases: Phase[]): Phase | undefined {
  return phases.find((phase) => phase.status === "awaiting_validation");
}

/** Whether the last completion-or-refusal event of the phase is a refusal. */
export function phaseRefused(phase: number, events: PlanEvent[]): boolean {
  let last: string | undefined;
  for (const event of events) {
    if (event.phase === phase && (event.kind === "phase_rejected" || event.kind === "phase_completed")) last = event.kind;
  }
  return last === "phase_rejected";
}
