import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoginScreenProps, SettingsViewProps, WelcomeScreenProps } from "./viewProps";
import { AppLangProvider } from "../i18n/AppLang";
import { AppRoot } from "./AppRoot";

// The views stand in as empty marked blocks, the phase screens and the settings with buttons for
// the actions the frame gives them: these tests are about the frame alone.
vi.mock("../screens/home/HomeView", () => ({ HomeView: () => <div data-screen="home" /> }));
vi.mock("../screens/memories/MemoriesView", () => ({ MemoriesView: () => <div data-screen="memories" /> }));
vi.mock("../screens/graph/GraphView", () => ({ GraphView: () => <div data-screen="graph" /> }));
vi.mock("../screens/plans/PlansView", () => ({ PlansView: () => <div data-screen="plans" /> }));
vi.mock("../screens/connect/SetupView", () => ({ SetupView: () => <div data-screen="setup" /> }));
vi.mock("../screens/cloud/CloudView", () => ({ CloudView: () => <div data-screen="cloud" /> }));
vi.mock("../screens/welcome/WelcomeScreen", () => ({
  WelcomeScreen: (p: WelcomeScreenProps) => (
    <div data-screen="welcome">
      <button onClick={p.onLocal}>local</button>
      <button onClick={p.onCloud}>cloud</button>
    </div>
  ),
}));
vi.mock("../screens/welcome/LoginScreen", () => ({
  LoginScreen: (p: LoginScreenProps) => (
    <div data-screen="login" data-expired={String(p.expired)} data-username={p.initialUsername}>
      <button onClick={p.onBack}>back</button>
      <button onClick={() => p.onSignedIn({ status: "signed_in", vault_setup: true })}>signed in</button>
    </div>
  ),
}));
vi.mock("../screens/settings/SettingsView", () => ({
  SettingsView: (p: SettingsViewProps) => (
    <div data-screen="settings">
      <button onClick={p.onUseCloud}>use cloud</button>
      <button onClick={p.onUseLocal}>use local</button>
      <button onClick={p.onSignOut}>sign out</button>
    </div>
  ),
}));

/** A fake engine: "METHOD /tree/path" to a reply (status and JSON) or "down" for a network error. */
type Route = { status?: number; body?: unknown } | "down";
let routes: Record<string, Route>;
let calls: string[];

function engine(url: string, init: RequestInit) {
  const key = `${init.method ?? "GET"} ${url.replace("http://127.0.0.1:4100", "")}`;
  calls.push(key);
  const route = routes[key] ?? { status: 404, body: { detail: "not found" } };
  if (route === "down") return Promise.reject(new TypeError("Failed to fetch"));
  return Promise.resolve(new Response(JSON.stringify("body" in route ? route.body : {}), { status: route.status ?? 200 }));
}

const LOCAL = { mode: "local", account: { signed_in: false, username: "", expired: false, plan: "" } };

beforeEach(() => {
  routes = {
    "GET /api/app/mode": { body: LOCAL },
    "GET /api/me": { body: { memory_count: 7 } },
    "GET /api/projects": { body: { projects: [{ name: "Travail", count: 3 }, { name: "Maison" }] } },
    "GET /api/memory/stats": { body: { total: 9 } },
    "GET /api/models/status": { body: { installed: true } },
  };
  calls = [];
  vi.stubGlobal("fetch", vi.fn(engine));
  vi.spyOn(navigator, "language", "get").mockReturnValue("en-US");
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

function mount() {
  return render(
    <AppLangProvider>
      <AppRoot />
    </AppLangProvider>,
  );
}

const screenShown = (name: string) => document.querySelector(`[data-screen="${name}"]`);
const sideNav = () => screen.findByRole("navigation", { name: "Main navigation" });

describe("phases", () => {
  it.each<[string, Route, string]>([
    ["no mode yet: welcome", { body: { mode: null, account: null } }, "welcome"],
    ["cloud, signed out: sign-in", { body: { mode: "cloud", account: { signed_in: false, username: "ana" } } }, "login"],
    ["local: application", { body: LOCAL }, "home"],
    ["cloud, signed in: application", { body: { mode: "cloud", account: { signed_in: true, username: "ana" } } }, "home"],
    ["engine down: application", "down", "home"],
    ["refused: application", { status: 401, body: { detail: "no" } }, "home"],
    ["unreadable reply: application", { body: null }, "home"],
  ])("%s", async (_, reply, shown) => {
    routes["GET /api/app/mode"] = reply;
    routes["GET /cloud/me"] = { body: {} };
    mount();
    await waitFor(() => expect(screenShown(shown)).not.toBeNull());
  });

  it("reads the mode at once when the page globals are there", () => {
    mount();
    expect(calls).toEqual(["GET /api/app/mode"]);
  });

  it("without the page globals keeps the loading screen and asks nothing", () => {
    window.__VORLO_TOKEN__ = "";
    mount();
    expect(calls).toEqual([]);
    expect(document.querySelector(".app-loading")).not.toBeNull();
  });

  it("loads the frame data in local mode and shows the badge, projects and model check", async () => {
    mount();
    const nav = await sideNav();
    await waitFor(() => expect(within(nav).getByText("7")).toBeInTheDocument());
    expect(within(nav).getByTitle("This computer")).toBeInTheDocument();
    expect(within(nav).getByRole("button", { name: /Travail/ })).toBeInTheDocument();
    expect(within(nav).getByRole("button", { name: "Maison" })).toBeInTheDocument();
    expect(calls).toEqual(
      expect.arrayContaining(["GET /api/me", "GET /api/projects", "GET /api/memory/stats", "GET /api/models/status"]),
    );
  });

  it("names each project with its count apart, and keeps its whole name as a tooltip", async () => {
    mount();
    const nav = await sideNav();
    const travail = await within(nav).findByRole("button", { name: "Travail 3" });
    expect(travail).toHaveAttribute("title", "Travail");
    expect(within(nav).getByRole("button", { name: "Maison" })).toHaveAttribute("title", "Maison");
  });

  it("offers a skip link that puts the focus in the main area", async () => {
    mount();
    await sideNav();
    const u = userEvent.setup();
    await u.tab();
    const skip = screen.getByRole("link", { name: "Skip to content" });
    expect(skip).toHaveFocus();
    await u.click(skip);
    expect(screen.getByRole("main")).toHaveFocus();
  });

  it("follows the store: a total that changed reloads the side bar's projects and counts", async () => {
    vi.useFakeTimers();
    mount();
    const sideButton = (name: string) => within(screen.getByRole("navigation", { name: "Main navigation" })).getByRole("button", { name });
    // Fake time moves on by 1 ms a look, far from the 4 s cycle.
    await vi.waitFor(() => expect(sideButton("Travail 3")).toBeInTheDocument(), { interval: 1 });
    await act(() => vi.advanceTimersByTimeAsync(4000));
    routes["GET /api/memory/stats"] = { body: { total: 11 } };
    routes["GET /api/projects"] = { body: { projects: [{ name: "Travail", count: 5 }, { name: "Maison" }] } };
    await act(() => vi.advanceTimersByTimeAsync(4000));
    await vi.waitFor(() => expect(sideButton("Travail 5")).toBeInTheDocument(), { interval: 1 });
    const projectCalls = calls.filter((c) => c === "GET /api/projects").length;
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(calls.filter((c) => c === "GET /api/projects").length).toBe(projectCalls);
  });

  it("follows the store from the total it loaded: a memory stored before the first cycle reaches the side bar", async () => {
    vi.useFakeTimers();
    mount();
    const sideButton = (name: string) => within(screen.getByRole("navigation", { name: "Main navigation" })).getByRole("button", { name });
    await vi.waitFor(() => expect(sideButton("Travail 3")).toBeInTheDocument(), { interval: 1 });
    routes["GET /api/memory/stats"] = { body: { total: 10 } };
    routes["GET /api/projects"] = { body: { projects: [{ name: "Travail", count: 4 }, { name: "Maison" }] } };
    await act(() => vi.advanceTimersByTimeAsync(4000));
    await vi.waitFor(() => expect(sideButton("Travail 4")).toBeInTheDocument(), { interval: 1 });
  });

  it("in cloud mode asks the cloud tree, shows the account in the badge and no model banner", async () => {
    routes["GET /api/app/mode"] = { body: { mode: "cloud", account: { signed_in: true, username: "ana" } } };
    routes["GET /cloud/me"] = { body: {} };
    routes["GET /cloud/memory/stats"] = { body: { total: 4 } };
    mount();
    const nav = await sideNav();
    await waitFor(() => expect(within(nav).getByText("4")).toBeInTheDocument());
    expect(within(nav).getByTitle("Vorlo Cloud · ana")).toBeInTheDocument();
    expect(calls).toContain("GET /cloud/projects");
    expect(calls).not.toContain("GET /api/models/status");
  });

  it("shows the engine toast when the stats fail", async () => {
    routes["GET /api/memory/stats"] = "down";
    mount();
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "The engine isn't answering. It restarts on its own; try again in a moment.",
    );
  });
});

describe("language and title", () => {
  it("takes the language from /me and titles the window after the view", async () => {
    routes["GET /api/me"] = { body: { ui_lang: "fr" } };
    mount();
    const nav = await screen.findByRole("navigation", { name: "Navigation principale" });
    await waitFor(() => expect(document.title).toBe("Tableau de bord · Vorlo"));
    await userEvent.click(within(nav).getByRole("button", { name: "Graphe" }));
    expect(document.title).toBe("Graphe · Vorlo");
    expect(screen.getByRole("heading", { level: 1, name: "Graphe" })).toBeInTheDocument();
  });

  it("a /me without ui_lang sets the language back to auto", async () => {
    localStorage.setItem("vorlo-ui-lang", "fr");
    mount();
    await sideNav();
    await waitFor(() => expect(document.title).toBe("Dashboard · Vorlo"));
    expect(localStorage.getItem("vorlo-ui-lang")).toBeNull();
  });
});

describe("actions", () => {
  const user = () => userEvent.setup();

  it("welcome: using this computer enters the application; a failure shows a toast", async () => {
    routes["GET /api/app/mode"] = { body: { mode: null } };
    routes["POST /api/app/mode"] = "down";
    mount();
    const u = user();
    await u.click(await screen.findByRole("button", { name: "local" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("The choice could not be saved.");
    expect(screenShown("welcome")).not.toBeNull();
    routes["POST /api/app/mode"] = { body: LOCAL };
    await u.click(screen.getByRole("button", { name: "local" }));
    await sideNav();
  });

  it("welcome: sign-in and back return to the welcome screen", async () => {
    routes["GET /api/app/mode"] = { body: { mode: null } };
    mount();
    const u = user();
    await u.click(await screen.findByRole("button", { name: "cloud" }));
    await u.click(screen.getByRole("button", { name: "back" }));
    expect(screenShown("welcome")).not.toBeNull();
  });

  it("settings: using the cloud while signed out opens the sign-in, whose back returns to the application", async () => {
    mount();
    const u = user();
    await u.click(within(await sideNav()).getByRole("button", { name: "Settings" }));
    await u.click(screen.getByRole("button", { name: "use cloud" }));
    expect(screenShown("login")).not.toBeNull();
    expect(calls).not.toContain("POST /api/app/mode");
    await u.click(screen.getByRole("button", { name: "back" }));
    expect(screenShown("settings")).not.toBeNull();
  });

  it("signed in: recovery toast, dashboard view, mode read again", async () => {
    routes["GET /api/app/mode"] = { body: { mode: "cloud", account: { signed_in: false } } };
    mount();
    const u = user();
    await u.click(await screen.findByRole("button", { name: "signed in" }));
    routes["GET /api/app/mode"] = { body: { mode: "cloud", account: { signed_in: true, username: "ana" } } };
    routes["GET /cloud/me"] = { body: {} };
    routes["GET /cloud/projects"] = { body: {} };
    routes["GET /cloud/memory/stats"] = { body: { total: 1 } };
    await u.click(screen.getByRole("button", { name: "signed in" }));
    await sideNav();
    expect(screen.getByRole("alert")).toHaveTextContent("Remember to save your account's recovery phrase: sign in once on");
    expect(screenShown("home")).not.toBeNull();
  });

  it("switching from local to cloud clears the active project and starts the views afresh", async () => {
    routes["GET /api/app/mode"] = { body: { mode: "local", account: { signed_in: true, username: "ana" } } };
    routes["POST /api/app/mode"] = { body: { mode: "cloud", account: { signed_in: true, username: "ana" } } };
    routes["GET /cloud/projects"] = { body: { projects: [] } };
    routes["GET /cloud/me"] = { body: {} };
    routes["GET /cloud/memory/stats"] = { body: { total: 0 } };
    mount();
    const u = user();
    const nav = await sideNav();
    await u.click(await within(nav).findByRole("button", { name: /Travail/ }));
    expect(within(nav).getByRole("button", { name: /Travail/ })).toHaveAttribute("aria-pressed", "true");
    await u.click(within(nav).getByRole("button", { name: "Settings" }));
    await u.click(screen.getByRole("button", { name: "use cloud" }));
    await waitFor(() => expect(within(nav).queryByRole("button", { name: /Travail/ })).toBeNull());
    expect(within(nav).getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "true");
    expect(calls).toContain("GET /cloud/projects");
  });

  it("sign out failure shows its toast", async () => {
    mount();
    const u = user();
    await u.click(within(await sideNav()).getByRole("button", { name: "Settings" }));
    routes["POST /api/account/logout"] = { status: 502, body: "" };
    await u.click(screen.getByRole("button", { name: "sign out" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Signing out failed.");
  });

  it("a lapsed cloud session reads the mode again and opens the sign-in as expired", async () => {
    routes["GET /api/app/mode"] = { body: { mode: "cloud", account: { signed_in: true, username: "ana" } } };
    routes["GET /cloud/me"] = { status: 423, body: {} };
    let reads = 0;
    const lapsed = { body: { mode: "cloud", account: { signed_in: false, username: "ana", expired: true } } };
    const first = routes["GET /api/app/mode"];
    vi.mocked(fetch).mockImplementation((url, init) => {
      if (String(url).endsWith("/api/app/mode") && reads++ > 0) routes["GET /api/app/mode"] = lapsed;
      else if (String(url).endsWith("/api/app/mode")) routes["GET /api/app/mode"] = first;
      return engine(String(url), init ?? {});
    });
    mount();
    await waitFor(() => expect(screenShown("login")).not.toBeNull());
    expect(screenShown("login")).toHaveAttribute("data-expired", "true");
    expect(screenShown("login")).toHaveAttribute("data-username", "ana");
  });
});

describe("banners", () => {
  const engineEvent = (detail: unknown) => act(() => void window.dispatchEvent(new CustomEvent("vorlo-engine", { detail })));

  it("follows the engine event", async () => {
    mount();
    await sideNav();
    engineEvent({ state: "down" });
    expect(screen.getByRole("status")).toHaveTextContent("The engine stopped answering.");
    engineEvent({});
    expect(screen.getByRole("status")).toHaveTextContent("The engine stopped answering.");
    engineEvent({ state: "starting" });
    expect(screen.getByRole("status")).toHaveTextContent("The engine is restarting…");
    engineEvent({ state: "up" });
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("polls the model status while downloading, then reloads the frame data once installed", async () => {
    vi.useFakeTimers();
    routes["GET /api/models/status"] = { body: { installed: false, state: "downloading", size_mb: 90 } };
    mount();
    // Fake time moves on by 1 ms a look until the banner shows, far from the 2 s poll.
    await vi.waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Downloading the model…"), { interval: 1 });
    const statusCalls = () => calls.filter((c) => c === "GET /api/models/status").length;
    const meCalls = () => calls.filter((c) => c === "GET /api/me").length;
    expect(statusCalls()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(statusCalls()).toBe(2);
    routes["GET /api/models/status"] = { body: { installed: true } };
    const before = meCalls();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(screen.queryByRole("status")).toBeNull();
    expect(meCalls()).toBe(before + 1);
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(statusCalls()).toBe(3);
  });

  it("offers the download, and shows its failure with a retry", async () => {
    routes["GET /api/models/status"] = { body: { installed: false, state: "idle", size_mb: 90 } };
    routes["POST /api/models/download"] = "down";
    mount();
    const u = userEvent.setup();
    const banner = await screen.findByRole("status");
    expect(banner).toHaveTextContent("The model that understands your memories is missing (90 MB, once).");
    routes["GET /api/models/status"] = "down";
    await u.click(within(banner).getByRole("button", { name: "Download the model" }));
    await waitFor(() => expect(banner).toHaveTextContent("The download could not start."));
    expect(within(banner).getByRole("button", { name: "Try again" })).toBeInTheDocument();
  });

  it.each<[string, Route, string]>([
    ["a status that repeats the state before keeps the failure", { body: { installed: false, state: "idle", size_mb: 90 } }, "The download could not start."],
    ["a status that says downloading replaces it", { body: { installed: false, state: "downloading" } }, "Downloading the model…"],
    ["a status with its own error replaces it", { body: { installed: false, state: "error", message: "disk full" } }, "disk full"],
  ])("after a failed download start, %s", async (_, after, shown) => {
    routes["GET /api/models/status"] = { body: { installed: false, state: "idle", size_mb: 90 } };
    routes["POST /api/models/download"] = "down";
    mount();
    const u = userEvent.setup();
    const banner = await screen.findByRole("status");
    routes["GET /api/models/status"] = after;
    const asked = calls.length;
    await u.click(within(banner).getByRole("button", { name: "Download the model" }));
    // The status asked after the failure is what the banner ends on.
    await waitFor(() => {
      expect(calls.slice(asked)).toContain("GET /api/models/status");
      expect(banner).toHaveTextContent(shown);
    });
  });
});
