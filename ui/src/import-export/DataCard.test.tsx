import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DataCard } from "./DataCard";

const EXPORT_REPLY = { count: 2, memories: [{ id: "a", content: "x" }, { id: "b", content: "y" }] };
const IMPORT_REPLY = { imported: 2, skipped: 0, errors: 0 };

const fetchMock = vi.fn(async (url: string, _init?: RequestInit) =>
  new Response(JSON.stringify(url.includes("/memory/export") ? EXPORT_REPLY : IMPORT_REPLY)),
);
const invoke = vi.fn(async (_name: string, args?: Record<string, unknown>) => `/home/u/Downloads/${args?.name}`);
const setToast = vi.fn();
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
let zone: string | undefined;

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  vi.stubGlobal("confirm", vi.fn(() => true));
  fetchMock.mockClear();
  invoke.mockClear();
  setToast.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  window.__VORLO_BRIDGE__ = { invoke } as unknown as typeof window.__VORLO_BRIDGE__;
  zone = env.TZ;
  env.TZ = "Europe/Paris";
});

afterEach(() => {
  cleanup();
  env.TZ = zone;
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
  delete window.__VORLO_BRIDGE__;
});

describe("DataCard export", () => {
  it.each([
    ["23:30 on 31 December in Paris", "2026-12-31T22:30:00Z"],
    ["00:30 on 1 January in Paris", "2026-12-31T23:30:00Z"],
  ])("names the file with the UTC date at %s", async (_when, instant) => {
    render(<DataCard setToast={setToast} now={() => new Date(instant)} />);
    fireEvent.click(screen.getByRole("button", { name: "Export (JSON)" }));
    const name = "vorlo-memory-export-2026-12-31.json";
    expect(await screen.findByText(`2 memory/memories exported: /home/u/Downloads/${name}`)).toBeInTheDocument();
    expect(fetchMock.mock.calls[0][0]).toBe("http://127.0.0.1:4100/api/memory/export?include_archived=false");
    expect(invoke).toHaveBeenCalledWith("save_download", { name, content: JSON.stringify(EXPORT_REPLY, null, 2) });
  });

  it("toasts the plain failure text when the shell refuses the file, not the shell's words", async () => {
    invoke.mockRejectedValueOnce("disk full");
    render(<DataCard setToast={setToast} />);
    fireEvent.click(screen.getByRole("button", { name: "Export (JSON)" }));
    await waitFor(() => expect(setToast).toHaveBeenCalledWith("Export failed."));
  });
});

describe("DataCard file import", () => {
  const importBodies = () =>
    fetchMock.mock.calls.filter(([url]) => url.endsWith("/memory/import")).map(([, init]) => JSON.parse(String(init?.body)));

  /** Chooses a file holding `text`; the file is read in the background, so wait for `settled`. */
  async function chooseFile(text: string, settled: () => void) {
    const input = screen.getByTestId("data-file") as HTMLInputElement;
    const file = new File([text], "backup.json", { type: "application/json" });
    Object.defineProperty(input, "files", { configurable: true, value: [file] });
    fireEvent.change(input);
    await waitFor(settled);
  }

  it.each([
    ["a bare list", JSON.stringify(EXPORT_REPLY.memories), EXPORT_REPLY.memories],
    ["an export document", JSON.stringify(EXPORT_REPLY), EXPORT_REPLY.memories],
    ["an object without memories", '{"items": []}', null],
    ["an object whose memories is no list", '{"memories": {}}', null],
    ["JSON null", "null", null],
  ])("%s", async (_shape, text, sent) => {
    render(<DataCard setToast={setToast} />);
    await chooseFile(text, () => expect(setToast.mock.calls.length + importBodies().length).toBe(1));
    if (sent) {
      expect(importBodies()).toEqual([{ data: sent, overwrite: false }]);
      await screen.findByText("Import complete: 2 imported, 0 skipped, 0 error(s).");
    } else {
      expect(importBodies()).toEqual([]);
      expect(setToast).toHaveBeenCalledWith("Invalid file format.");
    }
  });

  it("names the overwrite in the question and sends it; cancelling sends nothing", async () => {
    render(<DataCard setToast={setToast} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Overwrite existing memories (same ID)" }));
    await chooseFile("[]", () => expect(importBodies()).toHaveLength(1));
    expect(window.confirm).toHaveBeenLastCalledWith("Import this file and OVERWRITE existing memories with the same ID?");
    expect(importBodies()).toEqual([{ data: [], overwrite: true }]);

    vi.mocked(window.confirm).mockReturnValueOnce(false);
    // A refused question ends the import at once, before the file is read.
    await chooseFile("[]", () => expect(window.confirm).toHaveBeenCalledTimes(2));
    expect(importBodies()).toHaveLength(1);
  });
});
