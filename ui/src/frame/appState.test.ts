import { describe, expect, it } from "vitest";
import type { ModeReply } from "../api/requests";
import { appReducer, initialAppState, type AppAction, type AppState } from "./appState";

const run = (actions: AppAction[], from: AppState = initialAppState) => actions.reduce(appReducer, from);
const mode = (reply: ModeReply | null): AppAction => ({ type: "mode", reply });
const LOCAL = mode({ mode: "local", account: null });
const CLOUD_IN = mode({ mode: "cloud", account: { signed_in: true, username: "ana" } });
const CLOUD_OUT = mode({ mode: "cloud", account: { signed_in: false, username: "ana" } });
const inApp = run([LOCAL]);

describe("mode replies", () => {
  it.each<[string, AppAction, Partial<AppState>]>([
    ["no mode yet: welcome", mode({ mode: null, account: null }), { phase: "welcome", session: 0 }],
    ["local: application", LOCAL, { phase: "app", mode: "local", session: 1 }],
    ["cloud, signed in: application", CLOUD_IN, { phase: "app", mode: "cloud", session: 1, account: { signed_in: true, username: "ana" } }],
    ["cloud, signed out: sign-in, back to welcome", CLOUD_OUT, { phase: "login", mode: "cloud", loginReturn: "welcome", session: 0 }],
    ["a reply that is no object: this computer", mode(null), { phase: "app", mode: "local", session: 1 }],
    ["an unknown mode: this computer", mode({ mode: "other" as "local" }), { phase: "app", mode: "local" }],
    ["unreadable: this computer", { type: "modeUnread" }, { phase: "app", mode: "local", session: 1 }],
  ])("%s", (_, action, expected) => {
    expect(run([action])).toMatchObject(expected);
  });
});

describe("sessions", () => {
  const withData = run([
    { type: "data", session: 1, data: { kind: "projects", projects: [{ name: "Travail" }] } },
    { type: "project", project: "Travail" },
  ], inApp);

  it("a new mode in the application starts afresh, with no project picked", () => {
    expect(run([CLOUD_IN], withData)).toMatchObject({ mode: "cloud", session: 2, projects: [], projectsReady: false, activeProject: null });
  });

  it("the same mode read again keeps the session and its data", () => {
    expect(run([LOCAL], withData)).toMatchObject({ session: 1, projectsReady: true, activeProject: "Travail" });
  });

  it.each<[string, AppAction[]]>([
    ["of an earlier session", [CLOUD_IN, { type: "data", session: 1, data: { kind: "me", me: { username: "old" } } }]],
    ["outside the application", [mode({ mode: null }), { type: "data", session: 1, data: { kind: "me", me: { username: "old" } } }]],
  ])("drops data %s", (_, actions) => {
    expect(run(actions, inApp).me).toBeNull();
  });

  it("takes the data of the current session, and tells when the total cannot be read", () => {
    const state = run(
      [
        { type: "data", session: 1, data: { kind: "me", me: { memory_count: 4 } } },
        { type: "data", session: 1, data: { kind: "projectsFailed" } },
        { type: "data", session: 1, data: { kind: "statsFailed" } },
      ],
      inApp,
    );
    expect(state).toMatchObject({ me: { memory_count: 4 }, projects: [], projectsReady: true });
    expect(state.message?.en).toBe("The engine isn't answering. It restarts on its own; try again in a moment.");
  });
});

describe("sign-in screen", () => {
  it.each<[string, AppState, "app" | "welcome", number]>([
    ["from the application, back to it with its data read afresh", inApp, "app", 2],
    ["from the welcome screen, back to it", run([mode({ mode: null })]), "welcome", 0],
  ])("%s", (_, from, back, session) => {
    const shown = run([{ type: "signIn", back }], from);
    expect(shown.phase).toBe("login");
    expect(run([{ type: "leaveSignIn" }], shown)).toMatchObject({ phase: back, session });
  });
});
