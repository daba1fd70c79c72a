// The plan endpoints, under the tree of the given mode.
import type { Api } from "../../api/client";
import type { PlanDetailData, PlanListReply } from "./planTypes";

/** One user decision on a plan; the body keeps the fields in this order. */
export type Decision =
  | { target: "plan"; decision: "accept" | "reject" }
  | { target: "phase"; decision: "accept"; phase: number }
  | { target: "phase"; decision: "reject"; phase: number; comment?: string }
  | { target: "amendment"; decision: "accept" | "reject"; amendment_id: string };

export const COMMENT_LIMIT = 1000;

/** The refusal of a phase; the comment goes along trimmed, and only when it holds more than white space. */
export function phaseRejection(phase: number, comment: string): Decision {
  const text = comment.trim();
  return text === ""
    ? { target: "phase", decision: "reject", phase }
    : { target: "phase", decision: "reject", phase, comment: text };
}

const planPath = (planId: string) => `/plans/${encodeURIComponent(planId)}`;

export function listPlans(api: Api) {
  return api.mode<PlanListReply>("/plans");
}

export async function getPlan(api: Api, planId: string): Promise<PlanDetailData> {
  const reply = await api.mode<{ plan: PlanDetailData }>(planPath(planId));
  return reply.plan;
}

export async function sendDecision(api: Api, planId: string, decision: Decision): Promise<void> {
  await api.mode(`${planPath(planId)}/decision`, { method: "POST", body: JSON.stringify(decision) });
}
