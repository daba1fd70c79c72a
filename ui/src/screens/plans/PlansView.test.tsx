import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PlansView } from "./PlansView";
import type { PlanSummary } from "./planTypes";

const summary = (plan_id: string, project: string): PlanSummary => ({
  plan_id,
  project,
  goal: `Goal ${plan_id}`,
  status: "active",
  progress: { percent: 50, closed: 1, total: 2 },
  phases_validated: 0,
  phase_count: 1,
  pending_amendments: 0,
});

let listReply: () => Response;
const fetchMock = vi.fn(async (url: string) =>
  url.endsWith("/plans") ? listReply() : new Response(JSON.stringify({ detail: "not_found" }), { status: 404 }),
);
const listCalls = () => fetchMock.mock.calls.filter(([url]) => url.endsWith("/plans")).length;


beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  listReply = () => new Response(JSON.stringify({ plans: [summary("1", "Vorlo"), summary("2", "home")] }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

describe("PlansView", () => {
  it("filters the loaded list on a change of project without asking again", async () => {
    const { rerender } = render(<PlansView activeProject={null} />);
    expect(await screen.findAllByRole("button", { name: /Goal/ })).toHaveLength(2);
    rerender(<PlansView activeProject="vorlo" />);
    expect(screen.getAllByRole("button", { name: /Goal/ }).map((card) => card.dataset.plan)).toEqual(["1"]);
    rerender(<PlansView activeProject="work" />);
    expect(screen.getByRole("heading", { name: "No plan for the neuron work" })).toBeInTheDocument();
    expect(listCalls()).toBe(1);
  });

  it.each([
    ["a plans_unavailable refusal", () => new Response(JSON.stringify({ detail: "plans_unavailable" }), { status: 403 }), "Plans aren't enabled on your account yet."],
    ["an engine that does not answer", () => Promise.reject(new TypeError("Failed to fetch")) as never, "The action didn't go through. Try again in a moment."],
  ])("shows %s as the load error, and retries", async (_, reply, lead) => {
    listReply = reply;
    render(<PlansView activeProject={null} />);
    expect(await screen.findByRole("heading", { name: "Couldn't load your plans" })).toBeInTheDocument();
    expect(screen.getByText(lead)).toBeInTheDocument();
    listReply = () => new Response(JSON.stringify({ status: "unavailable" }));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("heading", { name: "Plans aren't enabled on your account yet" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });

  it("opens a plan in place of the list and reloads the list on the way back", async () => {
    render(<PlansView activeProject={null} />);
    fireEvent.keyDown(await screen.findByRole("button", { name: /Goal 2/ }), { key: "Enter" });
    expect(await screen.findByRole("heading", { name: "This plan no longer exists." })).toBeInTheDocument();
    expect(fetchMock.mock.calls.at(-1)?.[0]).toBe("http://127.0.0.1:4100/api/plans/2");
    fireEvent.click(screen.getByRole("button", { name: "← All plans" }));
    expect(await screen.findAllByRole("button", { name: /Goal/ })).toHaveLength(2);
    expect(listCalls()).toBe(2);
  });
});
