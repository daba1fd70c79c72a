import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ClientState } from "./ClientParts";
import type { Client } from "./clients";
import { SetupView } from "./SetupView";

let listed: Client[];
let mcpUrl: string | undefined;
let connectStatus: number;
/** When set, connect requests wait for the test to answer them. */
let holdConnect: ((answer: () => void) => void) | null;
let calls: { method: string; path: string; body: unknown }[];
const fetchMock = vi.fn(async (url: string, init: RequestInit) => {
  const { pathname, search } = new URL(url);
  calls.push({ method: init.method ?? "GET", path: pathname + search, body: init.body ? JSON.parse(String(init.body)) : undefined });
  if (pathname.startsWith("/api/clients") && pathname.endsWith("/connect")) {
    if (holdConnect) await new Promise<void>((answer) => holdConnect!(answer));
    return new Response(connectStatus === 200 ? "{}" : JSON.stringify({ detail: "fichier illisible" }), { status: connectStatus });
  }
  return new Response(JSON.stringify({ clients: listed, mcp_url: mcpUrl }));
});

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  calls = [];
  connectStatus = 200;
  mcpUrl = "https://cloud.example/mcp";
  holdConnect = null;
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

const LOOKING = "Looking for installed AIs…";

/** Shows the view once its client list has loaded (its spinner is gone). */
async function show(cloud: boolean) {
  render(<SetupView cloud={cloud} />);
  await screen.findByText(LOOKING);
  await waitFor(() => expect(screen.queryByText(LOOKING)).toBeNull());
}

const card = (id: string) => document.querySelector<HTMLElement>(`[data-client="${id}"]`)!;

describe("ClientState", () => {
  it.each<[string, Client | undefined, string, boolean, boolean]>([
    ["pointing at the account", { id: "c", target: "cloud", present: true }, "Connected to the account", false, true],
    ["pointing at this computer", { id: "c", target: "local", present: true }, "Connected to this computer", true, false],
    ["installed, pointing nowhere", { id: "c", present: true }, "Not connected yet", false, false],
    ["not installed", { id: "c", present: false }, "Not detected", true, false],
    ["not listed", undefined, "Not detected", true, false],
  ])("%s", (_, client, text, muted, check) => {
    const { container } = render(<ClientState client={client} />);
    const badge = container.firstElementChild!;
    expect(badge).toHaveTextContent(text);
    expect(badge.classList.contains("k-badge--muted")).toBe(muted);
    expect(badge.querySelector("svg") !== null).toBe(check);
  });
});

describe("SetupLocal", () => {
  it("shows each client's badge, button and manual block", async () => {
    listed = [
      { id: "a", label: "Connected one", config_path: "/h/a.json", connected: true, present: true, snippet: "{}" },
      { id: "b", label: "Present one", config_path: "/h/b.json", connected: false, present: true, snippet: "{}" },
      { id: "c", label: "Missing one", config_path: "/h/c.json", connected: false, present: false, snippet: '{"x":1}' },
    ];
    await show(false);
    expect(within(card("a")).getByText("Connected")).toBeInTheDocument();
    expect(within(card("a")).getByRole("button", { name: "Rewrite the configuration" })).toHaveClass("k-btn--secondary");
    expect(within(card("b")).getByText("Not connected yet")).toBeInTheDocument();
    expect(within(card("b")).getByRole("button", { name: "Connect" })).toHaveClass("k-btn--primary");
    expect(within(card("b")).queryByText("Configure manually")).toBeNull();
    expect(within(card("c")).getByText("Not detected")).toHaveClass("k-badge--muted");
    expect(within(card("c")).getByText("Configure manually")).toBeInTheDocument();
    expect(within(card("c")).getByText('{"x":1}')).toBeInTheDocument();
    expect(screen.queryByText("No AI detected")).toBeNull();
  });

  it("shows the empty state and the after-connecting section for no client", async () => {
    listed = [];
    await show(false);
    expect(screen.getByText("No AI detected")).toBeInTheDocument();
    expect(screen.getByText("After connecting")).toBeInTheDocument();
    expect(document.querySelector("[data-client]")).toBeNull();
  });

  it("connects through the encoded id, and keeps the list with the engine's text on a failure", async () => {
    const user = userEvent.setup();
    listed = [{ id: "odd/id one", label: "Odd", present: true, connected: false }];
    connectStatus = 500;
    await show(false);
    await user.click(screen.getByRole("button", { name: "Connect" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("fichier illisible");
    expect(calls[1]).toEqual({ method: "POST", path: "/api/clients/odd%2Fid%20one/connect", body: undefined });
    expect(card("odd/id one")).toBeInTheDocument();
    expect(calls).toHaveLength(2);
    await user.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(calls).toHaveLength(3));
    expect(calls.map((c) => c.path)).toEqual(["/api/clients", "/api/clients/odd%2Fid%20one/connect", "/api/clients"]);
  });
});

describe("SetupLocal after connecting", () => {
  it("names no tool count the engine does not give", async () => {
    listed = [];
    await show(false);
    expect(screen.getByText(/It will see a memory called “vorlo”/).textContent).not.toMatch(/\d/);
  });
});

describe("connecting", () => {
  it.each([
    ["this computer", false, { id: "a", label: "A", present: true, connected: false }, "Connect"],
    ["the account", true, { id: "cursor", label: "Cursor", present: true, target: null }, "Connect to the account"],
  ] as const)("on %s, the button keeps the focus while the configuration is written, and a second press waits", async (_, cloud, client, name) => {
    const user = userEvent.setup();
    listed = [client];
    let answer = () => {};
    holdConnect = (a) => (answer = a);
    await show(cloud);
    const button = within(card(client.id)).getByRole("button", { name });
    await user.click(button);
    expect(button).toHaveTextContent("Writing…");
    expect(button).toBeEnabled();
    expect(button).toHaveFocus();
    await user.click(button);
    expect(calls.filter((c) => c.path.endsWith("/connect"))).toHaveLength(1);
    await act(async () => answer());
    await waitFor(() => expect(button).toHaveTextContent(name));
    expect(button).toHaveFocus();
  });
});

describe("SetupCloud", () => {
  it("shows the account address the engine writes into configurations", async () => {
    listed = [{ id: "claude-code", label: "Claude Code", present: true }];
    mcpUrl = "http://127.0.0.1:9/custom/mcp";
    await show(true);
    expect(screen.getByText("Account MCP server").closest(".k-copy")).toHaveTextContent(mcpUrl);
    expect(screen.getByText(/Name: Vorlo\. URL:/)).toHaveTextContent(`URL: ${mcpUrl}`);
    expect(card("claude-code")).toHaveTextContent(`claude mcp add --transport http --scope user vorlo ${mcpUrl}`);
    expect(document.body.textContent).not.toContain("vorlo.app/mcp");
  });

  it("disables the file clients and shows no badge while the list loads", async () => {
    fetchMock.mockImplementationOnce(() => new Promise<Response>(() => {}));
    render(<SetupView cloud />);
    expect(await screen.findByText(LOOKING)).toBeInTheDocument();
    for (const id of ["cursor", "vscode"]) {
      expect(within(card(id)).getByRole("button", { name: "Connect to the account" })).toBeDisabled();
      expect(card(id).querySelector(".k-badge")).toBeNull();
    }
    expect(card("claude-code").querySelector(".k-badge")).toBeNull();
  });

  it("adds the remove command for a local Claude Code, and handles a missing Cursor", async () => {
    const user = userEvent.setup();
    listed = [
      { id: "claude-code", label: "Claude Code", present: true, target: "local" },
      { id: "vscode", label: "VS Code", config_path: "/h/.config/Code/User/mcp.json", present: true, target: "cloud", snippet: "{}" },
    ];
    await show(true);
    expect(calls[0].path).toBe("/api/clients?target=cloud");
    const commands = [...card("claude-code").querySelectorAll("code")].map((c) => c.textContent);
    expect(commands).toEqual([
      "claude mcp remove --scope user vorlo",
      "claude mcp add --transport http --scope user vorlo https://cloud.example/mcp",
    ]);
    expect(within(card("cursor")).getByText("Not detected")).toBeInTheDocument();
    expect(within(card("cursor")).getByRole("button")).toBeDisabled();
    expect(within(card("cursor")).queryByText("Configure manually")).toBeNull();
    expect(card("cursor").querySelector(".cn-sub")).toBeNull();

    expect(within(card("vscode")).getByText("Connected to the account")).toBeInTheDocument();
    await user.click(within(card("vscode")).getByRole("button", { name: "Rewrite the configuration" }));
    await waitFor(() => expect(calls).toHaveLength(3));
    expect(calls[1]).toEqual({ method: "POST", path: "/api/clients/vscode/connect", body: { target: "cloud" } });
    expect(calls[2].path).toBe("/api/clients?target=cloud");
  });
});
