// Live activity: recall events, highlight times and the timeline of the recall animation.
import { projectOf } from "./themes";
import type { ActivityNotice, GraphNode, RecallEvent } from "./types";

export const RECALL_TIMING = {
  versNeurone: 650,
  versSouvenir: 520,
  duree: 520,
  decalage: 110,
  arcs: 1500,
  retour: 2700,
  dureeRetour: 950,
  fin: 5200,
} as const;

/** An event is dropped this long after it was received. */
export const RECALL_EVENT_LIFE = RECALL_TIMING.fin + 600;
export const HIGHLIGHT_MS = 4500;
export const ACTIVITY_NOTICE_MS = 4000;
export const PLUS_COUNT_MS = 3000;

export interface ActivityEvent {
  ids?: string[] | null;
  kind?: string;
}

export interface LiveState {
  recallEvents: RecallEvent[];
  /** Memory id to the time its recall highlight begins. */
  highlightTimes: Map<string, number>;
  /** Memory id to the time it appeared through a merge. */
  birthTimes: Map<string, number>;
  activityNotice: ActivityNotice | null;
  /** The "+N" count; 0 when not shown. */
  plusCount: number;
}

export function createLiveState(): LiveState {
  return {
    recallEvents: [],
    highlightTimes: new Map(),
    birthTimes: new Map(),
    activityNotice: null,
    plusCount: 0,
  };
}

/** Plays the events of an activity reply received at t. */
export function recordActivity(live: LiveState, events: readonly ActivityEvent[], t: number): void {
  const { versSouvenir, decalage, duree } = RECALL_TIMING;
  for (const event of events) {
    const ids = event.ids ?? [];
    ids.forEach((id, k) => live.highlightTimes.set(id, t + versSouvenir + k * decalage + duree));
    const kind = event.kind ?? "";
    live.recallEvents.push({ t0: t, ids, kind });
    live.activityNotice = { kind, count: ids.length };
  }
}

export function dropEndedEvents(live: LiveState, now: number): void {
  live.recallEvents = live.recallEvents.filter((e) => now - e.t0 < RECALL_EVENT_LIFE);
}

export type LiveNotice = { kind: "activity"; notice: ActivityNotice } | { kind: "plus"; count: number };

/** The notices to show, each in its own place: an assistant's store is followed by its "+N"
 * while the activity notice may still be up, so neither hides the other. */
export function liveNotices(live: LiveState): LiveNotice[] {
  const shown: LiveNotice[] = [];
  if (live.activityNotice) shown.push({ kind: "activity", notice: live.activityNotice });
  if (live.plusCount > 0) shown.push({ kind: "plus", count: live.plusCount });
  return shown;
}

export function bump(t: number, c: number, w: number): number {
  return Math.abs(t - c) < w ? 0.5 + 0.5 * Math.cos((Math.PI * (t - c)) / w) : 0;
}

/** The core's flare intensity over all live events. */
export function coreFlare(events: readonly RecallEvent[], now: number): number {
  const back = RECALL_TIMING.retour + RECALL_TIMING.dureeRetour;
  let g = 0;
  for (const e of events) {
    const a = now - e.t0;
    g = Math.max(g, bump(a, 0, 380), bump(a, back, 520));
  }
  return g;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** One piece of a recall animation: what runs where, with its progress and opacity. */
export type RecallPiece =
  | { kind: "coreToHub"; project: string; progress: number; opacity: number }
  | { kind: "hubToMemory"; project: string; node: GraphNode; progress: number; opacity: number }
  | {
      kind: "link";
      from: GraphNode;
      to: GraphNode;
      visibility: number;
      progress: number;
      opacity: number;
    }
  | { kind: "memoryToCore"; node: GraphNode; progress: number; opacity: number };

/** The comets and links of one event at `now`, for its memories that are shown. */
export function recallPieces(
  event: RecallEvent,
  now: number,
  byId: ReadonlyMap<string, GraphNode>,
): RecallPiece[] {
  const T = RECALL_TIMING;
  const a = now - event.t0;
  const shown = event.ids.map((id) => byId.get(id)).filter((n): n is GraphNode => !!n);
  const projects = [...new Set(shown.map(projectOf).filter((p) => p))];
  const pieces: RecallPiece[] = [];
  projects.forEach((project, k) =>
    pieces.push({ kind: "coreToHub", project, progress: (a - 70 * k) / T.versNeurone, opacity: 1 }),
  );
  shown.forEach((node, k) => {
    const project = projectOf(node);
    if (!project) return;
    const progress = (a - T.versSouvenir - k * T.decalage) / T.duree;
    pieces.push({ kind: "hubToMemory", project, node, progress, opacity: 1 });
  });
  for (let k = 0; k + 1 < shown.length; k++) {
    const o = T.arcs + 150 * k;
    const visibility = clamp01((a - o) / 250) * clamp01((T.fin - a) / 600);
    if (visibility <= 0) continue;
    pieces.push({
      kind: "link",
      from: shown[k],
      to: shown[k + 1],
      visibility,
      progress: (a - o) / 700,
      opacity: 0.9,
    });
  }
  shown.forEach((node, k) =>
    pieces.push({
      kind: "memoryToCore",
      node,
      progress: (a - T.retour - 60 * k) / T.dureeRetour,
      opacity: 0.8,
    }),
  );
  return pieces;
}
