// The frame's state: which phase and view show, the storage mode, and the data the side bar
// and the home view share. Pure: the frame's component turns engine replies into actions.
import type { StorageMode } from "../api/client";
import type { MemoryStats, ModeReply } from "../api/requests";
import type { Label } from "../i18n/lang";
import type { Account, Me, Project } from "./viewProps";
import type { ViewKey } from "./views";

export type Phase = "loading" | "welcome" | "login" | "app";

export interface AppState {
  phase: Phase;
  view: ViewKey;
  mode: StorageMode;
  account: Account | null;
  /** Where the sign-in screen's back button leads. */
  loginReturn: Phase;
  /** A mode choice is being saved. */
  busy: boolean;
  me: Me | null;
  projects: Project[];
  projectsReady: boolean;
  stats: MemoryStats | null;
  activeProject: string | null;
  /** The toast's text, in both languages; null when none shows. */
  message: Label | null;
  /**
   * Counts the entries into the application and the changes of mode in it; frame data carries
   * the session it was asked in, and that of an earlier one is dropped.
   */
  session: number;
}

export type FrameData =
  | { kind: "me"; me: Me | null }
  | { kind: "projects"; projects: Project[] }
  | { kind: "projectsFailed" }
  | { kind: "stats"; stats: MemoryStats | null }
  | { kind: "statsFailed" };

export type AppAction =
  /** The engine's mode reply (a read, a choice, a sign-out); one that is no object reads as this computer's. */
  | { type: "mode"; reply: ModeReply | null }
  /** The mode could not be read: this computer's memory. */
  | { type: "modeUnread" }
  | { type: "busy"; busy: boolean }
  /** Opens the sign-in screen; its back button leads to `back`. */
  | { type: "signIn"; back: Phase }
  | { type: "leaveSignIn" }
  | { type: "view"; view: ViewKey }
  | { type: "project"; project: string | null }
  | { type: "message"; message: Label | null }
  | { type: "data"; session: number; data: FrameData };

const ENGINE_DOWN: Label = {
  fr: "Le moteur ne répond pas. Il redémarre tout seul ; réessayez dans un instant.",
  en: "The engine isn't answering. It restarts on its own; try again in a moment.",
};

export const initialAppState: AppState = {
  phase: "loading",
  view: "dashboard",
  mode: "local",
  account: null,
  loginReturn: "welcome",
  busy: false,
  me: null,
  projects: [],
  projectsReady: false,
  stats: null,
  activeProject: null,
  message: null,
  session: 0,
};

/** Shows `phase` under `mode`; entering the application, or a new mode in it, starts its data afresh. */
function enter(state: AppState, phase: Phase, mode: StorageMode): AppState {
  const fresh = phase === "app" && (state.phase !== "app" || state.mode !== mode);
  if (!fresh) return { ...state, phase, mode };
  return {
    ...state,
    phase,
    mode,
    me: null,
    stats: null,
    projects: [],
    projectsReady: false,
    activeProject: null,
    session: state.session + 1,
  };
}

function withData(state: AppState, data: FrameData): AppState {
  switch (data.kind) {
    case "me":
      return { ...state, me: data.me };
    case "projects":
      return { ...state, projects: data.projects, projectsReady: true };
    case "projectsFailed":
      return { ...state, projectsReady: true };
    case "stats":
      return { ...state, stats: data.stats };
    case "statsFailed":
      return { ...state, message: ENGINE_DOWN };
  }
}

export function appReducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case "mode": {
      const { reply } = action;
      if (reply === null || typeof reply !== "object") return enter(state, "app", "local");
      const next = { ...state, account: reply.account ?? null };
      if (reply.mode === null || reply.mode === undefined) return enter(next, "welcome", "local");
      if (reply.mode !== "cloud") return enter(next, "app", "local");
      if (!reply.account?.signed_in) return { ...enter(next, "login", "cloud"), loginReturn: "welcome" };
      return enter(next, "app", "cloud");
    }
    case "modeUnread":
      return enter(state, "app", "local");
    case "busy":
      return { ...state, busy: action.busy };
    case "signIn":
      return { ...state, phase: "login", loginReturn: action.back };
    case "leaveSignIn":
      return enter(state, state.loginReturn, state.mode);
    case "view":
      return { ...state, view: action.view };
    case "project":
      return { ...state, activeProject: action.project };
    case "message":
      return { ...state, message: action.message };
    case "data":
      return action.session === state.session && state.phase === "app" ? withData(state, action.data) : state;
  }
}
