import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Memory } from "../../api/requests";
import { MemoriesView, SEARCH_DEBOUNCE_MS } from "./MemoriesView";

type Reply = { status: number; body: unknown };
let memories: Memory[];
let deleteReply: Reply;
const fetchMock = vi.fn(async (_url: string, init: RequestInit) => {
  const reply: Reply = init.method === "DELETE" ? deleteReply : { status: 200, body: { memories } };
  return new Response(JSON.stringify(reply.body), { status: reply.status });
});
const requests = () => fetchMock.mock.calls.map(([url, init]) => `${init.method} ${url.replace("http://127.0.0.1:4100/api", "")}`);

const memory = (id: string, type: string | undefined, content = `memory ${id}`): Memory => ({ id, content, type, project: "vorlo" });

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function renderView(onChanged = vi.fn()) {
  render(<MemoriesView activeProject={null} onChanged={onChanged} />);
  await flush();
  return onChanged;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  memories = [memory("1", "note")];
  deleteReply = { status: 200, body: {} };
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

describe("search", () => {
  it("sends nothing within 300 ms of a key, then one search for the trimmed text", async () => {
    await renderView();
    expect(requests()).toEqual(["GET /memory/list?limit=100&sort_by=date"]);
    const field = screen.getByRole("searchbox", { name: "Search" });
    fireEvent.input(field, { target: { value: "ca" } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 1));
    fireEvent.input(field, { target: { value: " café " } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 1));
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(requests()[1]).toBe("POST /memory/search");
    expect(fetchMock.mock.calls[1][1].body).toBe('{"query":"café","project":null,"limit":20}');
  });

  it("loads the plain list for a text of spaces only", async () => {
    await renderView();
    fireEvent.input(screen.getByRole("searchbox"), { target: { value: "   " } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS));
    expect(requests()).toEqual(["GET /memory/list?limit=100&sort_by=date", "GET /memory/list?limit=100&sort_by=date"]);
  });
});

describe("late replies", () => {
  it("keeps a newer search's result when an older search answers after it", async () => {
    await renderView();
    const answers = new Map<string, (found: Memory[]) => void>();
    const held = (_url: string, init: RequestInit) =>
      new Promise<Response>((resolve) =>
        answers.set(JSON.parse(String(init.body)).query, (found) => resolve(new Response(JSON.stringify({ memories: found })))),
      );
    fetchMock.mockImplementationOnce(held).mockImplementationOnce(held);
    const field = screen.getByRole("searchbox", { name: "Search" });
    for (const text of ["old", "new"]) {
      fireEvent.input(field, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS));
    }
    await act(async () => answers.get("new")!([memory("2", "note", "newer result")]));
    await vi.waitFor(() => expect(screen.getByText("newer result")).toBeInTheDocument());
    await act(async () => answers.get("old")!([memory("1", "note", "older result")]));
    await flush();
    expect(screen.queryByText("older result")).toBeNull();
    expect(screen.getByText("newer result")).toBeInTheDocument();
  });
});

describe("a load that fails", () => {
  it.each<[string, string]>([
    ["the first list", ""],
    ["a search", "velo"],
  ])("shows the error line and no empty state for %s", async (_, text) => {
    memories = [];
    const down = () => Promise.reject(new TypeError("Failed to fetch"));
    if (text === "") fetchMock.mockImplementationOnce(down);
    await renderView();
    if (text !== "") {
      fetchMock.mockImplementationOnce(down);
      fireEvent.input(screen.getByRole("searchbox", { name: "Search" }), { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS));
      await flush();
    }
    expect(screen.getByText("Loading error")).toBeInTheDocument();
    expect(screen.queryByText("No results")).toBeNull();
    expect(screen.queryByText(/Nothing matches/)).toBeNull();
    expect(screen.queryByText("No memories yet")).toBeNull();
  });
});

describe("type chips", () => {
  const chips = () => [...document.querySelectorAll("[aria-pressed]")];

  it.each<[string, Memory[], string[]]>([
    ["one type: no chips", [memory("1", "note"), memory("2", undefined)], []],
    [
      "several types, in order of appearance, with counts; a missing type is a note",
      [memory("1", "bug"), memory("2", undefined), memory("3", "recipe"), memory("4", "note")],
      ["All", "Issue 1", "Note 2", "recipe 1"],
    ],
  ])("%s", async (_, loaded, expected) => {
    memories = loaded;
    await renderView();
    expect(chips().map((c) => c.textContent)).toEqual(expected);
  });

  it("filters on a chip and clears on the chip that is on", async () => {
    memories = [memory("1", "bug", "crash"), memory("2", "note", "idea")];
    await renderView();
    fireEvent.click(screen.getByRole("button", { name: "Issue 1" }));
    expect(screen.queryByText("idea")).toBeNull();
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "false");
    fireEvent.click(screen.getByRole("button", { name: "Issue 1" }));
    expect(screen.getByText("idea")).toBeInTheDocument();
  });

  it("clears the filter and reloads for the new project when the active project changes", async () => {
    memories = [memory("1", "bug", "crash"), memory("2", "note", "idea")];
    const { rerender } = render(<MemoriesView activeProject={null} onChanged={vi.fn()} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Issue 1" }));
    rerender(<MemoriesView activeProject="Mon projet" onChanged={vi.fn()} />);
    await flush();
    expect(requests().at(-1)).toBe("GET /memory/list?limit=100&sort_by=date&project=Mon+projet");
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("idea")).toBeInTheDocument();
    expect(screen.getByRole("searchbox", { name: "Search in Mon projet" })).toBeInTheDocument();
  });
});

describe("quick add", () => {
  it("is disabled for a blank text and adds on Enter, then reloads and tells the frame", async () => {
    const onChanged = await renderView();
    const field = screen.getByRole("textbox", { name: "Add a memory" });
    fireEvent.input(field, { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Add" })).toBeDisabled();
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.input(field, { target: { value: " Likes tea " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByRole("button", { name: "Adding…" })).toBeDisabled();
    await flush();
    expect(requests().slice(1)).toEqual(["POST /memory/smart-store", "GET /memory/list?limit=100&sort_by=date"]);
    expect(fetchMock.mock.calls[1][1].body).toBe('{"content":"Likes tea","type":"note","extra_tags":[],"force_project":null}');
    expect(field).toHaveValue("");
    expect(onChanged).toHaveBeenCalledOnce();
  });
});

describe("drawer", () => {
  it("keeps the drawer, its message and the listed memory when the deletion fails", async () => {
    memories = [memory("a/1", "note", "Keep me")];
    deleteReply = { status: 500, body: { detail: "Base verrouillée" } };
    const onChanged = await renderView();
    fireEvent.click(screen.getByRole("button", { name: /Keep me/ }));
    const drawer = screen.getByRole("dialog");
    fireEvent.click(within(drawer).getByRole("button", { name: "Delete" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }));
    await flush();
    expect(requests().at(-1)).toBe("DELETE /memory/a%2F1");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(within(screen.getByRole("dialog")).getByRole("alert")).toHaveTextContent("Base verrouillée");
    expect(screen.getAllByText("Keep me")).toHaveLength(2);
    expect(onChanged).not.toHaveBeenCalled();
  });

  it("closes and drops the memory from the list when the deletion succeeds", async () => {
    memories = [memory("1", "note", "Forget me")];
    const onChanged = await renderView();
    fireEvent.click(screen.getByRole("button", { name: /Forget me/ }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete" }));
    await flush();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByText("Forget me")).toBeNull();
    expect(screen.getByText("No memories yet")).toBeInTheDocument();
    expect(onChanged).toHaveBeenCalledOnce();
    expect(requests().filter((r) => r.startsWith("GET"))).toHaveLength(1);
  });
});
