import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageModeContext } from "../../api/StorageMode";
import { SettingsView } from "./SettingsView";

const REPLIES: Record<string, unknown> = {
  "/settings/retrieval": { level: "a", order: ["a"], levels: { a: { label: "A", desc: "d", tokens: 1 } }, editable: true },
  "/settings/save-mode": { mode: "ask" },
  "/settings/memory-upkeep": { enabled: true },
  "/settings/night-shift": { apply_destructive: false },
};
const fetchMock = vi.fn(async (url: string) => new Response(JSON.stringify(REPLIES[new URL(url).pathname.replace(/^\/(api|cloud)/, "")] ?? {})));
const invoke = vi.fn(async (name: string) => (name === "autostart_get" ? true : null));

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  invoke.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
  delete window.__VORLO_BRIDGE__;
});

const props = (cloud: boolean) => ({ cloud, account: null, onUseLocal: vi.fn(), onUseCloud: vi.fn(), onSignOut: vi.fn() });
const titles = () => screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent);

describe("SettingsView", () => {
  it.each([
    {
      mode: "local" as const,
      shell: true,
      tree: "/api",
      cards: ["Mode", "Start Vorlo when I log in", "Langue / Language", "Memory recall strength", "Saving memories", "Automatic memory upkeep", "Night Shift"],
      commands: ["autostart_get"],
    },
    {
      mode: "local" as const,
      shell: false,
      tree: "/api",
      cards: ["Mode", "Langue / Language", "Memory recall strength", "Saving memories", "Automatic memory upkeep", "Night Shift"],
      commands: [],
    },
    {
      mode: "cloud" as const,
      shell: true,
      tree: "/cloud",
      cards: ["Mode", "Langue / Language", "Memory recall strength", "Saving memories", "Automatic memory upkeep"],
      commands: [],
    },
  ])("$mode mode, in the shell: $shell", async ({ mode, shell, tree, cards, commands }) => {
    if (shell) window.__VORLO_BRIDGE__ = { invoke } as unknown as typeof window.__VORLO_BRIDGE__;
    render(
      <StorageModeContext.Provider value={mode}>
        <SettingsView {...props(mode === "cloud")} />
      </StorageModeContext.Provider>,
    );
    // Cards that depend on the engine's replies (or the shell's) show once those have come.
    await waitFor(() => expect(titles()).toEqual([...cards, "Start out with a memory that's already full.", "Data"]));
    expect(invoke.mock.calls.map(([name]) => name)).toEqual(commands);
    const urls = fetchMock.mock.calls.map(([url]) => new URL(url).pathname);
    expect(urls.length).toBeGreaterThan(0);
    expect(urls.every((path) => path.startsWith(tree + "/settings/"))).toBe(true);
  });
});
