// One cloud frame as data: where every memory, hub, glow and comet is at time t and how strong.
// Building it is the frame's only write to the shared state (drawn positions for hit testing,
// the pulse list, births, highlights and recall events that have ended); drawing only reads it.
import { coreFlare, dropEndedEvents, HIGHLIGHT_MS, recallPieces, type RecallPiece } from "./live";
import { importanceOf, phaseOf, projectOf } from "./themes";
import type { GraphEdge, GraphNode, Point, Pulse } from "./types";
import type { GraphModel } from "./graphModel";

export interface CloudFocus {
  hovered: GraphNode | null;
  selectedProject: string | null;
  /** Memory ids matched by the search. */
  matches: ReadonlySet<string>;
  /** The memory being dragged: it does not orbit. */
  dragged: GraphNode | null;
  /** The open legend's box on the stage, which no label covers. */
  legend?: { x: number; y: number; w: number; h: number } | null;
}

export interface ProjectCentre {
  x: number;
  y: number;
  /** Its shown memories. */
  n: number;
}

/** A glow in world units: the cached sprite drawn as a square of side 2r at opacity a. */
export interface Glow {
  x: number;
  y: number;
  r: number;
  a: number;
}

export interface HubMark {
  project: string;
  x: number;
  y: number;
  /** Disc radius, world units. */
  size: number;
  breath: number;
  opacity: number;
}

export interface CloudScene {
  t: number;
  W: number;
  H: number;
  /** Entry progress, 0 to 1. */
  K: number;
  reduced: boolean;
  lowPower: boolean;
  view: { scale: number; tx: number; ty: number };
  nodes: readonly GraphNode[];
  edges: readonly GraphEdge[];
  /** Drawn positions by node index. */
  px: Float64Array;
  py: Float64Array;
  centres: Map<string, ProjectCentre>;
  core: Point;
  /** The open legend's box on the stage, or none. */
  legend: { x: number; y: number; w: number; h: number } | null;
  /** Per theme in order of first appearance: mean x and smallest y of its drawn memories. */
  themeTops: { theme: string; x: number; y: number }[];
  hovered: GraphNode | null;
  linked: ReadonlySet<string> | undefined;
  selectedProject: string | null;
  matches: ReadonlySet<string>;
  focus: boolean;
  /** 1 where the memory is lit. */
  lit: Uint8Array;
  /** Pulses to draw, or none when they are off this frame. */
  pulses: readonly Pulse[] | null;
  /** Birth rings and recall highlights, drawn before the memories' own glows. */
  effectGlows: Glow[];
  /** Each memory's own glow: radius and opacity (0: none). */
  glowR: Float64Array;
  glowA: Float64Array;
  /** Disc radius, colour (0: the hub colour, 1 to 10: the importance's grey) and opacity. */
  discR: Float64Array;
  discColour: Uint8Array;
  discA: Float64Array;
  /** Whether some disc has the hub colour (and its ring). */
  anyStrong: boolean;
  /** 1 while the memory's recall highlight is on. */
  highlighted: Uint8Array;
  recall: RecallPiece[];
  flare: number;
  hubs: HubMark[];
  /** The layout rests and nothing but the slow orbits, pulses, core and hubs changes. */
  calm: boolean;
}

const frac = (v: number) => v - Math.floor(v);
const WOBBLE = 4.5;
const ENTRY_MS = 1100;
/** The heat below which the layout no longer moves. */
const REST_HEAT = 0.005;

/** The radius of a project hub with n shown memories, in world units. */
export function hubSize(n: number): number {
  return 9 * (0.8 + Math.min(0.6, 0.08 * Math.log2(1 + n)));
}

function entryProgress(t: number, entryStart: number, reduced: boolean): number {
  if (reduced) return 1;
  const e = (t - entryStart) / ENTRY_MS;
  return e < 1 ? 1 - Math.pow(1 - Math.max(0, e), 3) : 1;
}

/** Grows a scene's arrays when the graph grew; they are reused from frame to frame. */
class Buffers {
  size = 0;
  px = new Float64Array(0);
  py = new Float64Array(0);
  glowR = new Float64Array(0);
  glowA = new Float64Array(0);
  discR = new Float64Array(0);
  discA = new Float64Array(0);
  discColour = new Uint8Array(0);
  lit = new Uint8Array(0);
  highlighted = new Uint8Array(0);

  ensure(n: number): void {
    if (n <= this.size) return;
    this.size = n * 2;
    for (const key of ["px", "py", "glowR", "glowA", "discR", "discA"] as const) this[key] = new Float64Array(this.size);
    for (const key of ["discColour", "lit", "highlighted"] as const) this[key] = new Uint8Array(this.size);
  }
}

/** Builds cloud scenes; keeps its arrays between frames. */
export class CloudSceneBuilder {
  private readonly buffers = new Buffers();

  build(model: GraphModel, focus: CloudFocus, t: number, W: number, H: number): CloudScene {
    const g = model.graph;
    const nodes = g.nodes;
    const n = nodes.length;
    const reduced = model.reducedMotion;
    const live = model.live;
    const b = this.buffers;
    b.ensure(n);
    const { px, py, lit } = b;
    const K = entryProgress(t, g.entryStart, reduced);

    const Q = focus.hovered && g.byId.get(focus.hovered.id) === focus.hovered ? focus.hovered : null;
    const linked = Q ? g.adjacency.get(Q.id) : undefined;
    const S = focus.selectedProject;
    const M = focus.matches;
    const anyFocus = !!Q || !!S || M.size > 0;
    for (let i = 0; i < n; i++) {
      const node = nodes[i];
      lit[i] = Q ? (node === Q || !!linked?.has(node.id) ? 1 : 0) : S ? (projectOf(node) === S ? 1 : 0) : M.size === 0 || M.has(node.id) ? 1 : 0;
    }

    const centres = this.placeEntry(nodes, K, W, H, px, py);
    const themeTops = this.move(nodes, centres, t, reduced, focus.dragged, px, py);
    const core = coreOf(centres, W, H);
    const pulses =
      !reduced && K > 0.6 ? model.spawnPulses(t, { hovered: Q?.id ?? null, selectedProject: S }) : null;
    const memories = this.memories(model, { t, K, reduced, Q, M, focus: anyFocus });
    dropEndedEvents(live, t);
    const recall = live.recallEvents.flatMap((event) => recallPieces(event, t, g.byId));
    const hubs: HubMark[] = [];
    for (const [project, c] of centres) {
      hubs.push({
        project,
        x: c.x,
        y: c.y,
        size: hubSize(c.n),
        breath: reduced ? 1 : 1 + 0.08 * Math.sin(0.002 * t + 0.01 * c.x),
        opacity: (S && S !== project) || (M.size > 0 && !S) ? 0.25 * K : K,
      });
    }
    const calm =
      g.heat <= REST_HEAT &&
      K === 1 &&
      !anyFocus &&
      !focus.dragged &&
      memories.effectGlows.length === 0 &&
      recall.length === 0 &&
      !memories.anyStrong;
    return {
      calm,
      t,
      W,
      H,
      K,
      reduced,
      lowPower: model.frame.low,
      view: { ...model.view },
      nodes,
      edges: g.edges,
      px,
      py,
      centres,
      core,
      themeTops,
      legend: focus.legend ? { ...focus.legend } : null,
      hovered: Q,
      linked,
      selectedProject: S,
      matches: M,
      focus: anyFocus,
      lit,
      pulses,
      ...memories,
      glowR: b.glowR,
      glowA: b.glowA,
      discR: b.discR,
      discColour: b.discColour,
      discA: b.discA,
      highlighted: b.highlighted,
      recall,
      flare: centres.size > 1 ? coreFlare(live.recallEvents, t) : 0,
      hubs,
    };
  }

  /** Entry positions (the layout drawn in from the centre) and the project centres. */
  private placeEntry(
    nodes: readonly GraphNode[],
    K: number,
    W: number,
    H: number,
    px: Float64Array,
    py: Float64Array,
  ): Map<string, ProjectCentre> {
    const cx = W / 2;
    const cy = H / 2;
    const centres = new Map<string, ProjectCentre>();
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      node.idx = i;
      px[i] = cx + (node.x - cx) * K;
      py[i] = cy + (node.y - cy) * K;
      const p = node.project;
      if (!p) continue;
      const c = centres.get(p);
      if (c) {
        c.x += px[i];
        c.y += py[i];
        c.n++;
      } else centres.set(p, { x: px[i], y: py[i], n: 1 });
    }
    for (const c of centres.values()) {
      c.x /= c.n;
      c.y /= c.n;
    }
    return centres;
  }

  /** Orbits around the project centres and the wobble; records the drawn positions for hit tests. */
  private move(
    nodes: readonly GraphNode[],
    centres: Map<string, ProjectCentre>,
    t: number,
    reduced: boolean,
    dragged: GraphNode | null,
    px: Float64Array,
    py: Float64Array,
  ): { theme: string; x: number; y: number }[] {
    const J = reduced ? 0 : WOBBLE;
    const spins = new Map<string, number>();
    const tops = new Map<string, { sx: number; n: number; minY: number }>();
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      const ph = node.phase;
      let x = px[i];
      let y = py[i];
      const c = node.project ? centres.get(node.project) : undefined;
      if (c && !reduced && node !== dragged) {
        const s = frac(7.31 * ph);
        const o = frac(3.17 * ph);
        const spread = 0.65 + 0.7 * s + 0.08 * Math.sin(0.0003 * t + 2 * ph);
        let omega = spins.get(node.project!);
        if (omega === undefined) {
          const v = phaseOf(node.project!) / 6.283;
          omega = (0.000042 + 0.00005 * v) * (v > 0.5 ? 1 : -1);
          spins.set(node.project!, omega);
        }
        const angle = t * omega * (0.5 + 1.1 * o);
        const dx = (x - c.x) * spread;
        const dy = (y - c.y) * spread;
        const cos = Math.cos(angle);
        const sin = Math.sin(angle);
        x = c.x + dx * cos - dy * sin;
        y = c.y + dx * sin + dy * cos;
      }
      if (J) {
        const w = 0.7 + 0.6 * frac(5.13 * ph);
        x += J * Math.sin(0.00045 * t * w + ph);
        y += J * Math.cos(0.00038 * t * w + 1.3 * ph);
      }
      px[i] = x;
      py[i] = y;
      node.sx = x;
      node.sy = y;
      const top = tops.get(node.theme);
      if (top) {
        top.sx += x;
        top.n++;
        if (y < top.minY) top.minY = y;
      } else tops.set(node.theme, { sx: x, n: 1, minY: y });
    }
    return [...tops].map(([theme, top]) => ({ theme, x: top.sx / top.n, y: top.minY }));
  }

  /** Sizes, glows and colours of the memories; forgets births and highlights that are over. */
  private memories(
    model: GraphModel,
    s: { t: number; K: number; reduced: boolean; Q: GraphNode | null; M: ReadonlySet<string>; focus: boolean },
  ): { effectGlows: Glow[]; anyStrong: boolean } {
    const { t, K, Q, M } = s;
    const live = model.live;
    const nodes = model.graph.nodes;
    const { px, py, lit, glowR, glowA, discR, discA, discColour, highlighted } = this.buffers;
    const effectGlows: Glow[] = [];
    const low = model.frame.low;
    let anyStrong = false;
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      let l = node.r * (0.4 + 0.6 * K);
      const birth = live.birthTimes.get(node.id);
      if (birth !== undefined) {
        const q = (t - birth) / 500;
        if (s.reduced || q > 3.2) live.birthTimes.delete(node.id);
        else {
          if (q <= 0) l = 0;
          else {
            const y = Math.min(1, q) - 1;
            l *= 1 + 2.2 * y * y * y + 1.2 * y * y;
          }
          const e = Math.min(1, q / 3.2);
          effectGlows.push({ x: px[i], y: py[i], r: l * (6 + 14 * e), a: 0.9 * (1 - e) });
        }
      }
      let isHighlighted = false;
      highlighted[i] = 0;
      const h = live.highlightTimes.get(node.id);
      if (h !== undefined) {
        const q = (t - h) / HIGHLIGHT_MS;
        if (q > 1) live.highlightTimes.delete(node.id);
        else {
          isHighlighted = true;
          if (q >= 0) highlighted[i] = 1;
          if (q > 0) {
            const e = q < 0.15 ? q / 0.15 : 1 - (q - 0.15) / 0.85;
            effectGlows.push({ x: px[i], y: py[i], r: l * (10 + 10 * e), a: e });
            l *= 1 + 0.8 * e;
          }
        }
      }
      const hovered = node === Q;
      const matched = M.size > 0 && M.has(node.id);
      const dimmed = s.focus && !lit[i];
      const imp = importanceOf(node);
      const clamped = Math.min(10, Math.max(1, imp));
      glowA[i] =
        low && !hovered && !matched
          ? 0
          : dimmed
            ? 0.02
            : hovered || matched
              ? 0.9
              : (0.06 + 0.016 * clamped + Math.min(0.12, 0.012 * node.deg)) * K;
      glowR[i] = l * (hovered ? 9 : matched ? 7 : 3.6);
      if (!hovered && !matched && !isHighlighted) l *= 0.62;
      discR[i] = Math.max(0.1, l);
      const strong = hovered || matched;
      if (strong) anyStrong = true;
      discColour[i] = strong ? 0 : Math.round(clamped);
      discA[i] = dimmed ? 0.15 * K : K;
    }
    return { effectGlows, anyStrong };
  }
}

/** The mean of the project centres, or the stage's centre when no project has memories shown. */
function coreOf(centres: Map<string, ProjectCentre>, W: number, H: number): Point {
  if (!centres.size) return { x: W / 2, y: H / 2 };
  let x = 0;
  let y = 0;
  for (const c of centres.values()) {
    x += c.x;
    y += c.y;
  }
  return { x: x / centres.size, y: y / centres.size };
}
