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

// Grid cells are keyed by one number: columns and rows offset to stay positive.
const CELL_OFFSET = 1 << 20;
const CELL_STRIDE = 1 << 21;
const cellKey = (cx: number, cy: number) => (cx + CELL_OFFSET) * CELL_STRIDE + (cy + CELL_OFFSET);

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

export function forceTick(state: GraphState, env: TickEnv): void {
  const { nodes, heat } = state;
  const n = nodes.length;
  const projects = nodes.map(projectOf);

  const cells = new Map<number, number[]>();
  const col = new Int32Array(n);
  const row = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    col[i] = Math.floor(nodes[i].x / CELL);
    row[i] = Math.floor(nodes[i].y / CELL);
    const key = cellKey(col[i], row[i]);
    const cell = cells.get(key);
    if (cell) cell.push(i);
    else cells.set(key, [i]);
  }

  for (let i = 0; i < n; i++) {
    const a = nodes[i];
    for (let cx = col[i] - 2; cx <= col[i] + 2; cx++) {
      for (let cy = row[i] - 2; cy <= row[i] + 2; cy++) {
        const cell = cells.get(cellKey(cx, cy));
        if (!cell) continue;
        for (const j of cell) {
          if (j <= i) continue;
          const b = nodes[j];
          let dx = a.x - b.x;
          let dy = a.y - b.y;
          let d2 = dx * dx + dy * dy;
          if (d2 > CUTOFF_SQ) continue;
          if (d2 < COINCIDENT_SQ) {
            dx = env.random() - 0.5;
            dy = env.random() - 0.5;
            d2 = COINCIDENT_SQ;
          }
          const d = Math.sqrt(d2);
          const k =
            projects[i] === projects[j] ? SAME_PROJECT : a.theme === b.theme ? SAME_THEME : OTHER_THEME;
          const f = (REPULSION / Math.max(d2, MIN_DIST_SQ)) * heat * k;
          const fx = (dx / d) * f;
          const fy = (dy / d) * f;
          a.vx += fx;
          a.vy += fy;
          b.vx -= fx;
          b.vy -= fy;
        }
      }
    }
  }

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
