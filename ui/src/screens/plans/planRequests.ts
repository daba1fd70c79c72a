// The plan endpoints, under the tree of the current mode.
import { modeApi } from "../../api/client";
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

export function listPlans() {
  return modeApi<PlanListReply>("/plans");
}

export async function getPlan(planId: string): Promise<PlanDetailData> {
  const reply = await modeApi<{ plan: PlanDetailData }>(planPath(planId));
  return reply.plan;
}

export async function sendDecision(planId: string, decision: Decision): Promise<void> {
  await modeApi(`${planPath(planId)}/decision`, { method: "POST", body: JSON.stringify(decision) });
}
