// The graph view's state and operations, without React or canvas: loading, rebuilding,
// merging live updates and the polls. Time, randomness, timers and requests are injected.
//
// Life of a view: `open()` once, the setters on user changes, `close()` when it goes away.
// Each cloud frame (view/frameStep.ts): `tick(W, H, dragged)`, the fit to view,
// `recordFrame(now)` and the scene, which spawns the pulses and forgets ended effects; then
// the drawing, which only reads the scene.
import { ApiError } from "../../../api/client";
import { TotalWatch, type TotalFollower } from "../../../api/totalWatch";
import { withQuery } from "../../../api/requests";
import { recordFrame, createFrameStats, type FrameStats } from "./frameStats";
import { forceTick, heatAfter, shouldTick, type HeatEvent } from "./force";
import {
  buildGraph,
  createGraphState,
  projectMeans,
  saveShownPositions,
  withoutMemory,
  type GraphState,
} from "./graphState";
import { createLiveState, PLUS_COUNT_MS, ACTIVITY_NOTICE_MS, type LiveState } from "./live";
import { projectAnchor } from "./placement";
import { ActivityPoll, readTotal } from "./polls";
import { followReducedMotion, readLayout, saveLayout } from "./preferences";
import { PulseSpawner, type PulseFocus } from "./pulses";
import { importanceOf, projectOf } from "./themes";
import type {
  Clock,
  GraphNode,
  GraphReply,
  GraphReplyNode,
  GraphRequest,
  Lang,
  Layout,
  Point,
  Pulse,
  Random,
  Scheduler,
  WheelModel,
  WheelStep,
} from "./types";
import { buildWheel } from "./wheel";

export const GRAPH_LIMIT = 1000;
/** A merged memory lands this close to its project's mean, on each axis. */
export const MERGE_SPREAD = 3;

export const GRAPH_TEXTS = {
  loadError: { fr: "Erreur de chargement du graphe", en: "Error loading the graph" },
} as const;

export function graphPath(project: string): string {
  return withQuery("/memory/graph", [["limit", String(GRAPH_LIMIT)]], project);
}

const isEngineError = (e: unknown): e is Error => e instanceof ApiError;

/** Reading the storage object itself may throw when the page may not use it. */
function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export interface GraphModelDeps {
  /** GET under the current storage mode's tree. */
  request: GraphRequest;
  clock?: Clock;
  random?: Random;
  scheduler?: Scheduler;
  isVisible?: () => boolean;
  /** The page's local storage by default; null for none. */
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  /** The window's media queries by default. */
  matchMedia?: (query: string) => MediaQueryList;
  /** The stage's CSS size, or none before it is measured. */
  stageSize?: () => { w: number; h: number } | null;
  isApiError?: (e: unknown) => e is Error;
  /** The frame's watch of the memory total; without one the view runs its own while open. */
  totals?: TotalWatch | null;
  /** Called after every change that the panels show (loading, error, notices, counts). */
  onChange?: () => void;
}

export interface ViewTransform {
  scale: number;
  tx: number;
  ty: number;
}

export class GraphModel {
  readonly graph: GraphState = createGraphState();
  readonly live: LiveState = createLiveState();
  readonly frame: FrameStats = createFrameStats();
  readonly pulses = new PulseSpawner();
  layout: Layout = "cloud";
  reducedMotion = false;
  loading = false;
  error: string | null = null;
  /** The reply had no memory at all (before the density filter). */
  empty = false;
  wheelPath: WheelStep[] = [];
  wheel: WheelModel = { centerLabel: "", hubs: [] };
  rotation = { current: 0, target: 0 };
  view: ViewTransform = { scale: 1, tx: 0, ty: 0 };
  fitPending = false;
  /** The memory shown in the drawer. */
  drawer: GraphReplyNode | null = null;

  private readonly request: GraphRequest;
  private readonly storage: Pick<Storage, "getItem" | "setItem"> | null;
  private readonly clock: Clock;
  private readonly random: Random;
  private readonly scheduler: Scheduler;
  private readonly activity: ActivityPoll;
  private readonly totals: TotalWatch;
  private readonly ownTotals: boolean;
  private following: TotalFollower | null = null;
  private stopMotion: () => void = () => {};
  private noticeTimer: unknown = null;
  private plusTimer: unknown = null;
  private closed = false;
  private changes = 0;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly deps: GraphModelDeps,
    public activeProject = "",
    public lang: Lang = "fr",
  ) {
    this.clock = deps.clock ?? (() => performance.now());
    this.random = deps.random ?? Math.random;
    this.scheduler = deps.scheduler ?? {
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
    };
    this.request = deps.request;
    this.storage = deps.storage === undefined ? pageStorage() : deps.storage;
    const env = {
      request: this.request,
      scheduler: this.scheduler,
      isVisible: deps.isVisible ?? (() => document.visibilityState === "visible"),
    };
    this.activity = new ActivityPoll(env, this.live, this.clock, () => this.activityShown());
    this.ownTotals = !deps.totals;
    this.totals = deps.totals ?? new TotalWatch({ ...env, read: () => readTotal(this.request) });
  }

  get density(): number {
    return this.graph.density;
  }

  get shownCount(): number {
    return this.graph.nodes.length;
  }

  /** Opening the view: stored layout, reduced motion, polls, first load. */
  open(): Promise<void> {
    this.layout = readLayout(this.storage);
    const matchMedia = this.deps.matchMedia ?? globalThis.matchMedia?.bind(globalThis);
    this.stopMotion = followReducedMotion(matchMedia, (reduced) => {
      this.reducedMotion = reduced;
      this.changed();
    });
    this.activity.start();
    if (this.ownTotals) this.totals.start();
    return this.loadGraph();
  }

  close(): void {
    this.closed = true;
    this.activity.stop();
    this.forgetTotal();
    if (this.ownTotals) this.totals.stop();
    this.stopMotion();
    for (const t of [this.noticeTimer, this.plusTimer]) if (t !== null) this.scheduler.clearTimeout(t);
  }

  async loadGraph(): Promise<void> {
    this.loading = true;
    this.error = null;
    this.drawer = null;
    this.changed();
    try {
      // Read before the graph, so that a memory stored after this read changes the total.
      const total = await readTotal(this.request).catch(() => undefined);
      const reply = (await this.request(graphPath(this.activeProject))) as GraphReply;
      if (this.closed) return;
      this.forgetTotal();
      this.following = this.totals.follow(total, () => this.refreshGraph());
      this.graph.data = reply;
      this.graph.saved.clear();
      this.view = { scale: 1, tx: 0, ty: 0 };
      this.fitPending = true;
      this.graph.heat = heatAfter(this.graph.heat, "fullLoad");
      this.empty = reply.nodes.length === 0;
      this.build(reply, false);
      this.wheelPath = [];
      this.rebuildWheel();
      this.rotation = { current: 0, target: 0 };
    } catch (e) {
      if (this.closed) return;
      const isApiError = this.deps.isApiError ?? isEngineError;
      this.error = isApiError(e) ? e.message : GRAPH_TEXTS.loadError[this.lang];
    }
    this.loading = false;
    this.changed();
  }

  setDensity(d: number): void {
    this.graph.density = d;
    saveShownPositions(this.graph);
    if (this.graph.data) {
      this.build(this.graph.data, false);
      this.rebuildWheel();
    }
    if (this.drawer && importanceOf(this.drawer) < d) this.drawer = null;
    this.changed();
  }

  removeFromGraph(id: string): void {
    saveShownPositions(this.graph);
    if (this.graph.data) {
      this.graph.data = withoutMemory(this.graph.data, id);
      this.build(this.graph.data, true);
      this.empty = this.graph.data.nodes.length === 0;
    }
    if (this.layout === "wheel") this.rebuildWheel();
    this.changed();
  }

  /** After the drawer deleted a memory: close it, drop the memory, then tell the frame. */
  memoryDeleted(id: string, onChanged: () => void): void {
    this.drawer = null;
    this.removeFromGraph(id);
    onChanged();
  }

  /** Merges the memories that appeared in the store; resolves false when the request failed. */
  async refreshGraph(): Promise<boolean> {
    const project = this.activeProject;
    let reply: GraphReply;
    try {
      reply = (await this.request(graphPath(project))) as GraphReply;
    } catch {
      return false;
    }
    if (this.closed || this.activeProject !== project) return true;
    const g = this.graph;
    saveShownPositions(g);
    const added = reply.nodes.filter((n) => importanceOf(n) >= g.density && !g.byId.has(n.id));
    const means = projectMeans(g.nodes);
    for (const node of added) {
      const mean = means.get(projectOf(node));
      if (!mean) continue;
      const jitter = () => (this.random() * 2 - 1) * MERGE_SPREAD;
      g.saved.set(node.id, { x: mean.x + jitter(), y: mean.y + jitter() });
    }
    g.data = reply;
    this.build(reply, true);
    this.empty = reply.nodes.length === 0;
    if (added.length) {
      const now = this.clock();
      for (const node of added) this.live.birthTimes.set(node.id, now);
      this.live.plusCount = added.length;
      if (this.plusTimer !== null) this.scheduler.clearTimeout(this.plusTimer);
      this.plusTimer = this.scheduler.setTimeout(() => {
        this.plusTimer = null;
        this.live.plusCount = 0;
        this.changed();
      }, PLUS_COUNT_MS);
    }
    if (this.layout === "wheel") this.rebuildWheel();
    this.changed();
    return true;
  }

  setActiveProject(project: string): Promise<void> {
    this.activeProject = project;
    this.forgetTotal();
    return this.loadGraph();
  }

  setLanguage(lang: Lang): Promise<void> {
    this.lang = lang;
    this.forgetTotal();
    return this.loadGraph();
  }

  setLayout(layout: Layout): void {
    if (layout === this.layout) return;
    this.layout = layout;
    saveLayout(this.storage, layout);
    this.raiseHeat("layoutSwitch");
    this.changed();
  }

  setWheelPath(path: WheelStep[]): void {
    this.wheelPath = path;
    this.rebuildWheel();
    this.changed();
  }

  /** The point towards which a project's memories are drawn, for the current data. */
  projectAnchor(project: string | null | undefined, W: number, H: number): Point {
    return projectAnchor(this.graph.placement, project, W, H);
  }

  raiseHeat(event: HeatEvent): void {
    this.graph.heat = heatAfter(this.graph.heat, event);
  }

  /** One step of the cloud when it is warm; the frame loop calls it once per cloud frame. */
  tick(W: number, H: number, dragged: GraphNode | null = null): void {
    if (this.layout === "cloud" && shouldTick(this.graph)) {
      forceTick(this.graph, { W, H, random: this.random, dragged });
    }
  }

  recordFrame(now: number): void {
    recordFrame(this.frame, now);
  }

  spawnPulses(now: number, focus: PulseFocus): Pulse[] {
    return this.pulses.spawn(this.graph.edges, this.graph.nodes, {
      ...focus,
      now,
      random: this.random,
      lowPower: this.frame.low,
    });
  }

  /** Stops following the total until the next load says which one the graph reflects. */
  private forgetTotal(): void {
    this.following?.stop();
    this.following = null;
  }

  private build(data: GraphReply, incremental: boolean): void {
    buildGraph(this.graph, data, this.graph.density, incremental, {
      now: this.clock(),
      random: this.random,
      stage: this.deps.stageSize?.() ?? null,
    });
  }

  private rebuildWheel(): void {
    this.wheel = buildWheel({
      data: this.graph.data,
      path: this.wheelPath,
      density: this.graph.density,
      activeProject: this.activeProject,
      lang: this.lang,
    });
  }

  private activityShown(): void {
    if (this.noticeTimer !== null) this.scheduler.clearTimeout(this.noticeTimer);
    this.noticeTimer = this.scheduler.setTimeout(() => {
      this.noticeTimer = null;
      this.live.activityNotice = null;
      this.changed();
    }, ACTIVITY_NOTICE_MS);
    this.changed();
  }

  /** For `useSyncExternalStore`: the panels read the model again after each change. */
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Grows by one at every change that the panels show. */
  readonly version = (): number => this.changes;

  /** Tells the panels that something they show changed (also for the view's own state). */
  changed(): void {
    this.changes++;
    this.deps.onChange?.();
    for (const listener of this.listeners) listener();
  }
}
