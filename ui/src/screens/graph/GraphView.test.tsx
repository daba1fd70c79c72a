import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GraphView } from "./GraphView";

type Reply = { status: number; body: unknown };
let graphReply: Reply;
const fetchMock = vi.fn(async (url: string) => {
  const reply: Reply = url.includes("/memory/graph") ? graphReply : { status: 200, body: { events: [], last: "0", total: 0 } };
  return new Response(JSON.stringify(reply.body), { status: reply.status });
});
const graphRequests = () => fetchMock.mock.calls.filter(([url]) => url.includes("/memory/graph")).length;

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function renderView() {
  const view = render(<GraphView activeProject={null} onChanged={vi.fn()} />);
  await flush();
  await flush();
  return view;
}

const node = (id: string, project: string) => ({ id, label: "memory " + id, project, importance: 5, tags: [] });

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("fetch", fetchMock);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("GraphView panels", () => {
  it("shows the empty state without density control or breadcrumbs", async () => {
    graphReply = { status: 200, body: { nodes: [], edges: [] } };
    localStorage.setItem("vorlo_graph_layout", "wheel");
    const { container } = await renderView();
    expect(screen.getByText("Your graph will appear here")).toBeInTheDocument();
    expect(screen.queryByRole("slider", { name: "Graph density" })).toBeNull();
    expect(container.querySelector(".gr-crumbs")).toBeNull();
    expect(container.querySelector(".gr-legend")).toBeNull();
  });

  it("shows a failed load with a retry that loads again", async () => {
    graphReply = { status: 500, body: { error: "boom" } };
    await renderView();
    expect(screen.getByRole("alert")).toBeInTheDocument();
    expect(screen.queryByText("Your graph will appear here")).toBeNull();
    const before = graphRequests();
    graphReply = { status: 200, body: { nodes: [node("a", "linux")], edges: [] } };
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await flush();
    await flush();
    expect(graphRequests()).toBe(before + 1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText(/1 node$/)).toBeInTheDocument();
  });

  it("counts the shown memories, follows the density and lists the projects by theme", async () => {
    graphReply = {
      status: 200,
      body: { nodes: [node("a", "linux"), node("b", "linux"), { ...node("c", "gym"), importance: 8 }], edges: [] },
    };
    const { container } = await renderView();
    expect(screen.getByText("3 nodes")).toBeInTheDocument();
    fireEvent.input(screen.getByRole("slider", { name: "Graph density" }), { target: { value: "8" } });
    expect(screen.getByText("1 node")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Neurons · 1" })).toHaveAttribute("aria-expanded");
    expect(screen.getByRole("button", { name: "gym 1" })).toHaveAttribute("title", "gym");
    expect(screen.getByRole("img", { name: "Graph of your memories" })).toBe(container.querySelector("canvas"));
    fireEvent.click(screen.getByRole("button", { name: /gym/ }));
    expect(container.querySelector(".gr-legend-head em")?.textContent).toBe(" · gym");
  });

  it("switches to the wheel, stores it, and hides the full-screen button there", async () => {
    graphReply = { status: 200, body: { nodes: [node("a", "linux")], edges: [] } };
    const { container } = await renderView();
    expect(screen.getByRole("button", { name: "Full screen" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Wheel" }));
    expect(localStorage.getItem("vorlo_graph_layout")).toBe("wheel");
    expect(screen.getByRole("button", { name: "Wheel" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.queryByRole("button", { name: "Full screen" })).toBeNull();
    expect(container.querySelector(".gr-crumb.is-on")?.textContent).toBe("Memory");
  });
});
