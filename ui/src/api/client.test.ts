import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiBase, apiReady, autostartGet, autostartSet, saveDownload } from "./bridge";
import { ApiError, CLOUD_SESSION_EVENT, apiRequest, engineApi, localApi, type Tree } from "./client";
import { exportMemories, getMemoryGraph, listMemories } from "./requests";

type Reply = { status: number; body: string };
let reply: Reply;
const fetchMock = vi.fn(async () => new Response(reply.body === "" ? null : reply.body, { status: reply.status }));

function sent() {
  const [url, init] = fetchMock.mock.calls.at(-1) as unknown as [string, RequestInit];
  return { url, init, headers: init.headers as Headers };
}

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  reply = { status: 200, body: "{}" };
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
  delete window.__VORLO_BRIDGE__;
});

describe("apiBase and apiReady", () => {
  it.each([
    ["http://127.0.0.1:5/", "http://127.0.0.1:5"],
    ["http://127.0.0.1:5//", "http://127.0.0.1:5/"],
    ["", ""],
    [undefined, ""],
  ])("base %j gives %j", (global, base) => {
    window.__VORLO_API__ = global;
    expect(apiBase()).toBe(base);
  });

  it("is not ready with an empty token, and sends no Authorization then", async () => {
    window.__VORLO_TOKEN__ = "";
    expect(apiReady()).toBe(false);
    await localApi("/me");
    expect(sent().headers.has("Authorization")).toBe(false);
  });

  it("reads the base afresh: a replaced address gets the next request, with the old token", async () => {
    await localApi("/me");
    window.__VORLO_API__ = "http://127.0.0.1:4200";
    await localApi("/me");
    expect(sent().url).toBe("http://127.0.0.1:4200/api/me");
    expect(sent().headers.get("Authorization")).toBe("Bearer tok");
  });
});

describe("apiRequest", () => {
  it("sends the JSON content type and the token on a bodiless GET, and lets the token win", async () => {
    await apiRequest("/api", "/memory/stats", { headers: { Authorization: "x", "X-Extra": "1" } });
    const { url, init, headers } = sent();
    expect(url).toBe("http://127.0.0.1:4100/api/memory/stats");
    expect(init.method).toBe("GET");
    expect(headers.get("Content-Type")).toBe("application/json");
    expect(headers.get("Authorization")).toBe("Bearer tok");
    expect(headers.get("X-Extra")).toBe("1");
  });

  it("lets the options replace the content type", async () => {
    await apiRequest("/api", "/x", { method: "POST", body: "a", headers: { "content-type": "text/plain" } });
    expect(sent().headers.get("Content-Type")).toBe("text/plain");
    expect(sent().init.body).toBe("a");
  });

  it.each<[string, Reply, unknown]>([
    ["204 without a body", { status: 204, body: "" }, null],
    ["200 with plain text", { status: 200, body: "ok" }, "ok"],
    ["200 with JSON", { status: 200, body: '{"total":3}' }, { total: 3 }],
  ])("resolves a %s", async (_, r, value) => {
    reply = r;
    await expect(localApi("/x")).resolves.toEqual(value);
  });

  it.each<[string, Reply, string]>([
    ["detail", { status: 400, body: '{"detail":"Code incorrect."}' }, "Code incorrect."],
    ["error when detail is empty", { status: 400, body: '{"detail":"","error":"e"}' }, "e"],
    ["message alone", { status: 409, body: '{"message":"m"}' }, "m"],
    ["a number as text", { status: 400, body: '{"error":42}' }, "42"],
    ["an HTML 502 page", { status: 502, body: "<html><body>Bad gateway</body></html>" }, "Erreur 502"],
    ["JSON without the fields", { status: 500, body: '{"x":1}' }, "Erreur 500"],
    ["an empty 404", { status: 404, body: "" }, "Erreur 404"],
  ])("rejects with the message from %s", async (_, r, message) => {
    reply = r;
    const error = await localApi("/x").catch((e) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: "ApiError", status: r.status, message });
  });

  it("passes a network failure on unchanged, with no session event", async () => {
    const failure = new TypeError("Failed to fetch");
    fetchMock.mockRejectedValueOnce(failure);
    const events = vi.fn();
    window.addEventListener(CLOUD_SESSION_EVENT, events);
    await expect(engineApi("cloud").mode("/me")).rejects.toBe(failure);
    window.removeEventListener(CLOUD_SESSION_EVENT, events);
    expect(events).not.toHaveBeenCalled();
  });
});

describe("cloud-session event", () => {
  it.each<[string, Tree, number, number | null]>([
    ["423 under /cloud", "/cloud", 423, 423],
    ["401 under /cloud", "/cloud", 401, 401],
    ["401 under /api", "/api", 401, null],
    ["403 under /cloud", "/cloud", 403, null],
  ])("%s", async (_, tree, status, expected) => {
    reply = { status, body: "" };
    const seen: number[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail.status);
    window.addEventListener(CLOUD_SESSION_EVENT, listener);
    await expect(apiRequest(tree, "/me")).rejects.toBeInstanceOf(ApiError);
    window.removeEventListener(CLOUD_SESSION_EVENT, listener);
    expect(seen).toEqual(expected === null ? [] : [expected]);
  });

  it("fires before the body is read", async () => {
    const order: string[] = [];
    fetchMock.mockResolvedValueOnce({
      status: 423,
      text: async () => (order.push("body"), ""),
    } as unknown as Response);
    const listener = () => order.push("event");
    window.addEventListener(CLOUD_SESSION_EVENT, listener);
    await engineApi("cloud").mode("/me").catch(() => undefined);
    window.removeEventListener(CLOUD_SESSION_EVENT, listener);
    expect(order).toEqual(["event", "body"]);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ["cloud mode", () => engineApi("cloud").mode("/projects"), "/cloud/projects"],
    ["local mode", () => engineApi("local").mode("/projects"), "/api/projects"],
    ["this computer in cloud mode", () => engineApi("cloud").local("/app/mode"), "/api/app/mode"],
    ["this computer", () => localApi("/app/mode"), "/api/app/mode"],
  ])("a request for %s goes to its tree", async (_, call, path) => {
    await call();
    expect(sent().url).toBe("http://127.0.0.1:4100" + path);
  });

  it("hands its signal, and only one it has, to fetch", async () => {
    const controller = new AbortController();
    await engineApi("local", controller.signal).mode("/me");
    expect(sent().init.signal).toBe(controller.signal);
    await engineApi("local").mode("/me");
    expect("signal" in sent().init).toBe(false);
  });
});

describe("query strings", () => {
  const local = engineApi("local");
  it.each<[string, () => Promise<unknown>, string]>([
    ["listMemories defaults", () => listMemories(local), "/api/memory/list?limit=100&sort_by=date"],
    ["listMemories with a project", () => listMemories(local, "Mon projet", 20, "importance"), "/api/memory/list?limit=20&sort_by=importance&project=Mon+projet"],
    ["listMemories with an empty project", () => listMemories(local, ""), "/api/memory/list?limit=100&sort_by=date"],
    ["getMemoryGraph with a project", () => getMemoryGraph(local, "a&b"), "/api/memory/graph?limit=500&project=a%26b"],
    ["exportMemories defaults", () => exportMemories(local), "/api/memory/export?include_archived=false"],
    ["exportMemories archived", () => exportMemories(local, "p", true), "/api/memory/export?include_archived=true&project=p"],
  ])("%s", async (_, call, path) => {
    await call();
    expect(sent().url).toBe("http://127.0.0.1:4100" + path);
  });
});

describe("shell commands", () => {
  it("outside the shell: autostart answers no and saveDownload downloads in the browser", async () => {
    vi.useFakeTimers();
    const create = vi.fn(() => "blob:x");
    const revoke = vi.fn();
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke }));
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe("export.json");
      expect(this.isConnected).toBe(true);
    });
    await expect(autostartGet()).resolves.toBe(false);
    await expect(autostartSet(true)).resolves.toBe(false);
    await expect(saveDownload("export.json", "{}")).resolves.toBeUndefined();
    expect(click).toHaveBeenCalledOnce();
    expect(document.querySelector("a[download]")).toBeNull();
    vi.advanceTimersByTime(30_000);
    expect(revoke).toHaveBeenCalledWith("blob:x");
    click.mockRestore();
    vi.useRealTimers();
  });

  it("in the shell: replies count only when exactly true or a text, rejections pass on", async () => {
    const invoke = vi.fn();
    window.__VORLO_BRIDGE__ = { invoke };
    invoke.mockResolvedValueOnce("true");
    await expect(autostartGet()).resolves.toBe(false);
    invoke.mockResolvedValueOnce(true);
    await expect(autostartSet(true)).resolves.toBe(true);
    expect(invoke).toHaveBeenLastCalledWith("autostart_set", { enabled: true });
    invoke.mockResolvedValueOnce("/home/u/Téléchargements/a.json");
    await expect(saveDownload("a.json", "{}")).resolves.toBe("/home/u/Téléchargements/a.json");
    expect(invoke).toHaveBeenLastCalledWith("save_download", { name: "a.json", content: "{}" });
    invoke.mockRejectedValueOnce("registre non modifié : x");
    await expect(autostartGet()).rejects.toBe("registre non modifié : x");
  });
});
