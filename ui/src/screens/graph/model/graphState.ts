// The graph's shown memories and links, rebuilt from the current data.
import { computePlacement, projectAnchor } from "./placement";
import { importanceOf, nodeRadius, phaseOf, projectOf, themeOf } from "./themes";
import type {
  GraphEdge,
  GraphNode,
  GraphReply,
  LegendEntry,
  Placement,
  Point,
  Random,
} from "./types";

export const DEFAULT_STAGE = { w: 800, h: 600 };
export const BUILD_HEAT = 0.7;

export interface GraphState {
  /** The reply last loaded, or last edited locally. */
  data: GraphReply | null;
  nodes: GraphNode[];
  edges: GraphEdge[];
  adjacency: Map<string, Set<string>>;
  byId: Map<string, GraphNode>;
  /** Positions carried over a rebuild, by memory id. */
  saved: Map<string, Point>;
  placement: Placement;
  heat: number;
  /** Time of the last full build; drives the entry animation. */
  entryStart: number;
  density: number;
  legend: LegendEntry[];
}

export function createGraphState(): GraphState {
  return {
    data: null,
    nodes: [],
    edges: [],
    adjacency: new Map(),
    byId: new Map(),
    saved: new Map(),
    placement: { themes: [], projects: new Map() },
    heat: 1,
    entryStart: 0,
    density: 1,
    legend: [],
  };
}

export interface BuildEnv {
  now: number;
  random: Random;
  /** The stage's CSS size, or none before it was measured. */
  stage: { w: number; h: number } | null;
}

/** Offset spread of a new memory around its anchor: 18 to 48 units by its rank. */
export function jitterSpan(k: number): number {
  return 18 + 5 * (k % 7);
}

export function buildGraph(
  state: GraphState,
  data: GraphReply,
  density: number,
  incremental: boolean,
  env: BuildEnv,
): void {
  const placement = computePlacement(data.nodes);
  const { w, h } = env.stage ?? DEFAULT_STAGE;
  const nodes: GraphNode[] = [];
  const byId = new Map<string, GraphNode>();
  const counts = new Map<string, number>();
  for (const source of data.nodes) {
    if (importanceOf(source) < density) continue;
    const k = nodes.length;
    let at = state.saved.get(source.id);
    if (!at) {
      const anchor = projectAnchor(placement, source.project, w, h);
      const j = jitterSpan(k);
      at = {
        x: anchor.x + (env.random() - 0.5) * j,
        y: anchor.y + (env.random() - 0.5) * j,
      };
    }
    // Listed field by field: a spread copy is far slower to build and to read in the tick.
    const node: GraphNode = {
      id: source.id,
      label: source.label,
      content: source.content,
      project: source.project,
      type: source.type,
      importance: source.importance,
      tags: source.tags,
      created_at: source.created_at,
      x: at.x,
      y: at.y,
      vx: 0,
      vy: 0,
      r: nodeRadius(source.importance),
      theme: themeOf(source.project),
      deg: 0,
      phase: phaseOf(String(source.id)),
      idx: k,
      sx: at.x,
      sy: at.y,
    };
    nodes.push(node);
    byId.set(node.id, node);
    if (source.project) counts.set(source.project, (counts.get(source.project) ?? 0) + 1);
  }

  const edges: GraphEdge[] = [];
  const adjacency = new Map<string, Set<string>>();
  const link = (a: string, b: string) => {
    const set = adjacency.get(a);
    if (set) set.add(b);
    else adjacency.set(a, new Set([b]));
  };
  for (const e of data.edges) {
    const s = byId.get(e.source);
    const t = byId.get(e.target);
    if (!s || !t) continue;
    edges.push({ source: s, target: t });
    link(s.id, t.id);
    link(t.id, s.id);
  }
  for (const node of nodes) node.deg = adjacency.get(node.id)?.size ?? 0;

  state.placement = placement;
  state.nodes = nodes;
  state.edges = edges;
  state.adjacency = adjacency;
  state.byId = byId;
  if (!incremental) state.entryStart = env.now;
  state.heat = Math.max(state.heat, BUILD_HEAT);
  state.legend = [...counts]
    .map(([name, count]) => ({ name, count }))
    .sort((a, b) => b.count - a.count || a.name.localeCompare(b.name));
}

export function saveShownPositions(state: GraphState): void {
  for (const n of state.nodes) state.saved.set(n.id, { x: n.x, y: n.y });
}

/** The data without one memory and its links. */
export function withoutMemory(data: GraphReply, id: string): GraphReply {
  return {
    ...data,
    nodes: data.nodes.filter((n) => n.id !== id),
    edges: data.edges.filter((e) => e.source !== id && e.target !== id),
  };
}

/** Mean position of the shown memories of each project value. */
export function projectMeans(nodes: readonly GraphNode[]): Map<string, Point> {
  const sums = new Map<string, { x: number; y: number; n: number }>();
  for (const node of nodes) {
    const key = projectOf(node);
    const s = sums.get(key);
    if (s) {
      s.x += node.x;
      s.y += node.y;
      s.n++;
    } else sums.set(key, { x: node.x, y: node.y, n: 1 });
  }
  const means = new Map<string, Point>();
  for (const [key, s] of sums) means.set(key, { x: s.x / s.n, y: s.y / s.n });
  return means;
}
