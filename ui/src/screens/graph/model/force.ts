// One step of the cloud layout: short-range repulsion, springs within a project, anchors,
// a weak centre pull, damping. No time step: the speed follows the frame rate.
import type { GraphState } from "./graphState";
import { projectAnchor } from "./placement";
import { projectOf } from "./themes";
import type { GraphNode, Point, Random } from "./types";

export const CELL = 80;
export const CUTOFF_SQ = 160 * 160;
export const REST_HEAT = 0.005;
const REPULSION = 800;
const MIN_DIST_SQ = 36;
const COINCIDENT_SQ = 0.01;
const SAME_PROJECT = 0.9;
const SAME_THEME = 1.25;
const OTHER_THEME = 2.1;
const SPRING_LENGTH = 34;
const SPRING = 0.03;
const ANCHOR_PULL = 0.13;
const CENTRE_PULL = 0.003;
const DAMPING = 0.84;
const MAX_SPEED = 30;
const COOLING = 0.99;

export interface TickEnv {
  W: number;
  H: number;
  random: Random;
  /** The memory being dragged: held still. */
  dragged?: GraphNode | null;
}

/** The cloud ticks while it is warm and has something to move. */
export function shouldTick(state: GraphState): boolean {
  return state.heat > REST_HEAT && state.nodes.length > 0;
}

/** Grids wider than this many cells are keyed sparsely instead of laid out in full. */
const MAX_DENSE_CELLS = 1 << 16;
const REACH = CELL * 2;

// Scratch space of the repulsion pass, grown as needed and reused from tick to tick.
let scratch = allocate(0);

function allocate(size: number) {
  return {
    size,
    x: new Float64Array(size),
    y: new Float64Array(size),
    vx: new Float64Array(size),
    vy: new Float64Array(size),
    col: new Int32Array(size),
    row: new Int32Array(size),
    cell: new Int32Array(size),
    order: new Int32Array(size),
    start: new Int32Array(1),
    cursor: new Int32Array(1),
  };
}

/**
 * Small integer ids of each memory's project and theme, so that the pair loop compares numbers.
 * Kept while the memories and their projects and themes stay the same.
 */
class Groups {
  private nodes: GraphNode[] = [];
  private projects: string[] = [];
  private themes: string[] = [];
  group: Int32Array = new Int32Array(0);
  theme: Int32Array = new Int32Array(0);

  update(nodes: readonly GraphNode[], projects: readonly string[]): void {
    const n = nodes.length;
    let same = n === this.nodes.length;
    for (let i = 0; same && i < n; i++) {
      same = nodes[i] === this.nodes[i] && projects[i] === this.projects[i] && nodes[i].theme === this.themes[i];
    }
    if (same) return;
    this.nodes = nodes.slice();
    this.projects = projects.slice();
    this.themes = nodes.map((node) => node.theme);
    this.group = numberTexts(this.projects);
    this.theme = numberTexts(this.themes);
  }
}

function numberTexts(texts: readonly string[]) {
  const out = new Int32Array(texts.length);
  const ids = new Map<string, number>();
  for (let i = 0; i < texts.length; i++) {
    let id = ids.get(texts[i]);
    if (id === undefined) ids.set(texts[i], (id = ids.size));
    out[i] = id;
  }
  return out;
}

const groups = new Groups();

/**
 * Repulsion between memories less than 160 units apart, found through a grid of 80-unit cells.
 * Each pair is visited once, from its first memory in list order; cells wholly beyond the cut-off
 * are passed over.
 */
function repel(nodes: readonly GraphNode[], projects: readonly string[], heat: number, random: Random): void {
  const n = nodes.length;
  if (scratch.size < n) scratch = allocate(Math.max(n, 2 * scratch.size));
  const { x, y, vx, vy, col, row, cell, order } = scratch;
  groups.update(nodes, projects);
  const { group, theme } = groups;
  let minCol = Infinity;
  let maxCol = -Infinity;
  let minRow = Infinity;
  let maxRow = -Infinity;
  for (let i = 0; i < n; i++) {
    const node = nodes[i];
    const c = Math.floor(node.x / CELL);
    const r = Math.floor(node.y / CELL);
    x[i] = node.x;
    y[i] = node.y;
    vx[i] = node.vx;
    vy[i] = node.vy;
    col[i] = c;
    row[i] = r;
    if (c < minCol) minCol = c;
    if (c > maxCol) maxCol = c;
    if (r < minRow) minRow = r;
    if (r > maxRow) maxRow = r;
  }

  // Cell ids: the full grid when it is small, else only the occupied cells.
  const cols = maxCol - minCol + 1;
  const rows = maxRow - minRow + 1;
  const dense = cols * rows <= MAX_DENSE_CELLS;
  const sparse = dense ? null : new Map<number, number>();
  const cellId = (c: number, r: number): number => {
    if (c < 0 || c >= cols || r < 0 || r >= rows) return -1;
    return sparse ? (sparse.get(c * rows + r) ?? -1) : c * rows + r;
  };
  for (let i = 0; i < n; i++) {
    col[i] -= minCol;
    row[i] -= minRow;
    if (sparse) {
      const key = col[i] * rows + row[i];
      if (!sparse.has(key)) sparse.set(key, sparse.size);
    }
    cell[i] = cellId(col[i], row[i]);
  }
  // Members of each cell, in list order: a counting sort by cell id.
  const cellCount = sparse ? sparse.size : cols * rows;
  if (scratch.start.length < cellCount + 1) {
    scratch.start = new Int32Array(2 * cellCount + 1);
    scratch.cursor = new Int32Array(2 * cellCount + 1);
  }
  const { start, cursor } = scratch;
  start.fill(0, 0, cellCount + 1);
  for (let i = 0; i < n; i++) start[cell[i] + 1]++;
  for (let c = 0; c < cellCount; c++) start[c + 1] += start[c];
  cursor.set(start.subarray(0, cellCount));
  for (let i = 0; i < n; i++) order[cursor[cell[i]]++] = i;
  // From here on, cursor[c] is the first member of cell c that comes after the memory at hand.
  cursor.set(start.subarray(0, cellCount));

  const originX = minCol * CELL;
  const originY = minRow * CELL;
  for (let i = 0; i < n; i++) {
    const xi = x[i];
    const yi = y[i];
    const ci = col[i];
    const ri = row[i];
    // Position within its own cell, for the distance to the neighbouring cells.
    const ox = xi - originX - ci * CELL;
    const oy = yi - originY - ri * CELL;
    let vxi = vx[i];
    let vyi = vy[i];
    for (let dc = -2; dc <= 2; dc++) {
      const gapX = dc < 0 ? ox + (-dc - 1) * CELL : dc > 0 ? (dc - 1) * CELL + CELL - ox : 0;
      if (gapX > REACH) continue;
      for (let dr = -2; dr <= 2; dr++) {
        const gapY = dr < 0 ? oy + (-dr - 1) * CELL : dr > 0 ? (dr - 1) * CELL + CELL - oy : 0;
        if (gapX * gapX + gapY * gapY > CUTOFF_SQ + 1) continue;
        const id = cellId(ci + dc, ri + dr);
        if (id < 0) continue;
        const end = start[id + 1];
        let p = cursor[id];
        while (p < end && order[p] <= i) p++;
        cursor[id] = p;
        for (; p < end; p++) {
          const j = order[p];
          let dx = xi - x[j];
          let dy = yi - y[j];
          let d2 = dx * dx + dy * dy;
          if (d2 > CUTOFF_SQ) continue;
          if (d2 < COINCIDENT_SQ) {
            dx = random() - 0.5;
            dy = random() - 0.5;
            d2 = COINCIDENT_SQ;
          }
          const d = Math.sqrt(d2);
          const k = group[i] === group[j] ? SAME_PROJECT : theme[i] === theme[j] ? SAME_THEME : OTHER_THEME;
          const f = ((REPULSION / Math.max(d2, MIN_DIST_SQ)) * heat * k) / d;
          const fx = dx * f;
          const fy = dy * f;
          vxi += fx;
          vyi += fy;
          vx[j] -= fx;
          vy[j] -= fy;
        }
      }
    }
    vx[i] = vxi;
    vy[i] = vyi;
  }
  for (let i = 0; i < n; i++) {
    nodes[i].vx = vx[i];
    nodes[i].vy = vy[i];
  }
}

export function forceTick(state: GraphState, env: TickEnv): void {
  const { nodes, heat } = state;
  const n = nodes.length;
  const projects = nodes.map(projectOf);
  repel(nodes, projects, heat, env.random);

  for (const { source, target } of state.edges) {
    if (projectOf(source) !== projectOf(target)) continue;
    const dx = target.x - source.x;
    const dy = target.y - source.y;
    const d = Math.sqrt(dx * dx + dy * dy) || 0.01;
    const f = (d - SPRING_LENGTH) * SPRING * heat;
    source.vx += (dx / d) * f;
    source.vy += (dy / d) * f;
    target.vx -= (dx / d) * f;
    target.vy -= (dy / d) * f;
  }

  const cx = env.W / 2;
  const cy = env.H / 2;
  const anchors = new Map<string, Point>();
  for (let i = 0; i < n; i++) {
    const node = nodes[i];
    if (node === env.dragged) {
      node.vx = 0;
      node.vy = 0;
      continue;
    }
    const project = projects[i];
    if (project) {
      let anchor = anchors.get(project);
      if (!anchor) {
        anchor = projectAnchor(state.placement, project, env.W, env.H);
        anchors.set(project, anchor);
      }
      node.vx += (anchor.x - node.x) * ANCHOR_PULL * heat;
      node.vy += (anchor.y - node.y) * ANCHOR_PULL * heat;
    }
    node.vx += (cx - node.x) * CENTRE_PULL * heat;
    node.vy += (cy - node.y) * CENTRE_PULL * heat;
    node.vx *= DAMPING;
    node.vy *= DAMPING;
    const speed = Math.sqrt(node.vx * node.vx + node.vy * node.vy);
    if (speed > MAX_SPEED) {
      node.vx *= MAX_SPEED / speed;
      node.vy *= MAX_SPEED / speed;
    }
    node.x += node.vx;
    node.y += node.vy;
  }

  state.heat = heat * COOLING;
}

/** What raises the heat, and to what. */
export const HEAT_EVENTS = {
  fullLoad: { exact: 1 },
  build: { atLeast: 0.7 },
  layoutSwitch: { atLeast: 0.6 },
  recenter: { exact: 0.6 },
  projectFilter: { atLeast: 0.4 },
  pressOrDrag: { atLeast: 0.3 },
} as const satisfies Record<string, { exact: number } | { atLeast: number }>;

export type HeatEvent = keyof typeof HEAT_EVENTS;

export function heatAfter(heat: number, event: HeatEvent): number {
  const rule: { exact?: number; atLeast?: number } = HEAT_EVENTS[event];
  return rule.exact ?? Math.max(heat, rule.atLeast!);
}
