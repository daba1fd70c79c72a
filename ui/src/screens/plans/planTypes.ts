// Plan shapes as the engine's plan endpoints give them.

export interface PlanProgress {
  percent: number;
  closed: number;
  total: number;
}

/** What the list and the detail both show of a plan. */
export interface PlanHead {
  project: string;
  goal: string;
  status: string;
  progress: PlanProgress;
  phases_validated: number;
  phase_count: number;
}

/** An item of the plan list. */
export interface PlanSummary extends PlanHead {
  plan_id: string;
  awaiting_validation?: number | null;
  pending_amendments: number;
}

export type PlanListReply = { status: "unavailable" } | { status?: undefined; plans: PlanSummary[] };

export interface Verdict {
  by: string;
  criteria: { verdict?: string }[];
}

export interface Closure {
  author: string;
  created_at?: string | null;
  deliverable: string;
  proofs?: (string | null)[] | null;
  verdict?: Verdict | null;
}

export interface PlanStepData {
  step_id: string;
  number: number;
  title: string;
  status: string;
  instruction: string;
  checklist: string[];
  deliverable: string;
  closure?: Closure | null;
}

export interface Phase {
  number: number;
  title: string;
  status: string;
  steps: PlanStepData[];
}

export interface Operation {
  op: string;
  step_id?: string | null;
  target_title?: string | null;
  step?: { title: string } | null;
  phase?: number | null;
  position?: number | null;
}

export interface Amendment {
  amendment_id: string;
  author: string;
  created_at?: string | null;
  justification: string;
  operations: Operation[];
}

export interface PlanVersion {
  version: number;
  amendment_id?: string | null;
  justification?: string | null;
  created_at?: string | null;
}

export interface PlanEvent {
  kind: string;
  actor?: string | null;
  via?: string | null;
  at?: string | null;
  comment?: string | null;
  phase?: number | null;
  version?: number | null;
  step_id?: string | null;
}

export interface PlanDetailData extends PlanHead {
  version: number;
  phases: Phase[];
  pending_amendments: Amendment[];
  versions: PlanVersion[];
  events: PlanEvent[];
}
