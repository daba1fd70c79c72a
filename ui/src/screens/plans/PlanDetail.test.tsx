import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PlanDetail } from "./PlanDetail";
import type { PlanDetailData } from "./planTypes";

const PLAN_ID = "team/a b";
const BASE = "http://127.0.0.1:4100/api/plans/team%2Fa%20b";

// Every decision shows at once: a draft with a finished phase 2 and one pending amendment.
const plan: PlanDetailData = {
  project: "vorlo",
  goal: "Ship plans",
  status: "draft",
  progress: { percent: 50, closed: 1, total: 2 },
  phases_validated: 1,
  phase_count: 2,
  version: 1,
  phases: [
    { number: 1, title: "One", status: "validated", steps: [] },
    { number: 2, title: "Two", status: "awaiting_validation", steps: [] },
  ],
  pending_amendments: [{ amendment_id: "a1", author: "ai:claude", justification: "Why", operations: [] }],
  versions: [],
  events: [],
};

let decisionReply: Response;
let planReply: () => Response;
const fetchMock = vi.fn(async (_url: string, init?: RequestInit) =>
  init?.method === "POST" ? decisionReply : planReply(),
);
const posts = () => fetchMock.mock.calls.filter(([, init]) => init?.method === "POST");
const gets = () => fetchMock.mock.calls.filter(([, init]) => init?.method !== "POST");

async function renderDetail() {
  const onError = vi.fn();
  render(<PlanDetail planId={PLAN_ID} onBack={vi.fn()} onError={onError} />);
  // The first load has ended: the plan or its failure is shown.
  await screen.findByRole("heading", { name: /^(Ship plans|This plan no longer exists\.)$/ });
  return onError;
}

const click = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
};

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  decisionReply = new Response("{}");
  planReply = () => new Response(JSON.stringify({ plan }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

describe("PlanDetail decisions", () => {
  const refusePhase = (comment: string) => async () => {
    await click("Reject the phase");
    fireEvent.input(screen.getByLabelText("What needs correcting (optional)"), { target: { value: comment } });
    await click("Confirm rejection");
  };

  it.each<[string, () => Promise<void>, string]>([
    ["approve the draft", () => click("Approve the plan"), '{"target":"plan","decision":"accept"}'],
    ["reject the draft", () => click("Reject this draft"), '{"target":"plan","decision":"reject"}'],
    ["approve the phase", () => click("Approve the phase"), '{"target":"phase","decision":"accept","phase":2}'],
    ["reject the phase with a comment", refusePhase("  Fix the tests \n"), '{"target":"phase","decision":"reject","phase":2,"comment":"Fix the tests"}'],
    ["reject the phase with white space only", refusePhase(" \n "), '{"target":"phase","decision":"reject","phase":2}'],
    ["accept the amendment", () => click("Approve"), '{"target":"amendment","decision":"accept","amendment_id":"a1"}'],
    ["refuse the amendment", () => click("Reject"), '{"target":"amendment","decision":"reject","amendment_id":"a1"}'],
  ])("%s sends its body, then reloads the plan", async (_, act_, body) => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await renderDetail();
    expect(gets().map(([url]) => url)).toEqual([BASE]);
    await act_();
    await waitFor(() => expect(gets()).toHaveLength(2));
    expect(posts().map(([url, init]) => [url, init?.body])).toEqual([[`${BASE}/decision`, body]]);
  });

  it("asks before rejecting the draft and sends nothing when cancelled; approving asks nothing", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await renderDetail();
    await click("Reject this draft");
    expect(confirm).toHaveBeenCalledWith("Reject this draft? It will be abandoned and your AI will have to propose another one.");
    expect(posts()).toHaveLength(0);
    await click("Approve the plan");
    await waitFor(() => expect(posts()).toHaveLength(1));
    expect(confirm).toHaveBeenCalledTimes(1);
  });

  it("disables every decision while one runs", async () => {
    let answer!: (reply: Response) => void;
    await renderDetail();
    fetchMock.mockImplementationOnce(() => new Promise<Response>((resolve) => (answer = resolve)));
    await click("Approve the plan");
    for (const name of ["Approve the plan", "Reject this draft", "Approve the phase", "Reject the phase", "Approve", "Reject"])
      await waitFor(() => expect(screen.getByRole("button", { name })).toBeDisabled());
    await act(async () => answer(new Response("{}")));
    await waitFor(() => expect(screen.getByRole("button", { name: "Approve the plan" })).toBeEnabled());
  });

  it("passes a refused decision's text on and still reloads", async () => {
    decisionReply = new Response(JSON.stringify({ detail: "wrong_phase" }), { status: 409 });
    const onError = await renderDetail();
    await click("Approve the phase");
    await waitFor(() => expect(gets()).toHaveLength(2));
    expect(onError).toHaveBeenCalledWith("Only the open phase can be approved. The screen has just been refreshed.");
  });
});

describe("PlanDetail loading", () => {
  it("shows a first failure in place, and a later one through onError with the plan kept", async () => {
    planReply = () => new Response(JSON.stringify({ detail: "not_found" }), { status: 404 });
    const onError = await renderDetail();
    expect(screen.getByRole("heading", { name: "This plan no longer exists." })).toBeInTheDocument();

    planReply = () => new Response(JSON.stringify({ plan }));
    await click("Try again");
    await screen.findByRole("heading", { name: "Ship plans" });

    planReply = () => new Response("", { status: 500 });
    await click("Approve the plan");
    await waitFor(() => expect(onError).toHaveBeenCalledWith("The action didn't go through. Try again in a moment."));
    expect(screen.getByRole("heading", { name: "Ship plans" })).toBeInTheDocument();
  });
});
