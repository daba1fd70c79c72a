// The view transform: fit to view, zoom about a point, and hit testing in world units.
import type { GraphNode, GraphReplyNode, ViewTransform } from "../model";

export const MIN_SCALE = 0.2;
export const MAX_SCALE = 5;

export const identity = (): ViewTransform => ({ scale: 1, tx: 0, ty: 0 });

/** Zooms by `factor` about the canvas point (x, y), which stays where it is. */
export function zoomAt(v: ViewTransform, x: number, y: number, factor: number): void {
  const next = Math.min(MAX_SCALE, Math.max(MIN_SCALE, v.scale * factor));
  const k = next / v.scale;
  v.tx = x - (x - v.tx) * k;
  v.ty = y - (y - v.ty) * k;
  v.scale = next;
}

const LINE_PX = 16;
const PAGE_PX = 100;

/** Zoom factor of one mouse wheel event: 100 pixels zoom out by 1.12, and no more per event. */
export function wheelFactor(deltaY: number, deltaMode: number): number {
  const d = deltaY * (deltaMode === 1 ? LINE_PX : deltaMode === 2 ? PAGE_PX : 1);
  return Math.exp((-Math.min(100, Math.max(-100, d)) * Math.log(1.12)) / 100);
}

export function toWorld(v: ViewTransform, x: number, y: number): { x: number; y: number } {
  return { x: (x - v.tx) / v.scale, y: (y - v.ty) / v.scale };
}

/** The memory under a world point, the one drawn last first. */
export function hitMemory(nodes: readonly GraphNode[], x: number, y: number): GraphNode | null {
  for (let i = nodes.length - 1; i >= 0; i--) {
    const n = nodes[i];
    const reach = Math.max(n.r, 5) + 5;
    const dx = x - n.sx;
    const dy = y - n.sy;
    if (dx * dx + dy * dy <= reach * reach) return n;
  }
  return null;
}

export interface HitTarget {
  kind: "hub" | "center";
  hubKind?: string;
  x: number;
  y: number;
  radius: number;
  label?: string;
  key: string;
  node?: GraphReplyNode;
}

export function hitTarget(targets: readonly HitTarget[], x: number, y: number): HitTarget | null {
  for (let i = targets.length - 1; i >= 0; i--) {
    const t = targets[i];
    const reach = t.radius + 3;
    if ((x - t.x) ** 2 + (y - t.y) ** 2 <= reach * reach) return t;
  }
  return null;
}

export interface FitState {
  target: ViewTransform | null;
  last: ViewTransform | null;
}

const FIT_HEAT = 0.2;
const FIT_MARGIN = 140;

function quantile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.floor(sorted.length * p)))];
}

const same = (a: ViewTransform, b: ViewTransform) => a.scale === b.scale && a.tx === b.tx && a.ty === b.ty;

export interface FitInput {
  view: ViewTransform;
  pending: boolean;
  nodes: readonly GraphNode[];
  heat: number;
  W: number;
  H: number;
  reduced: boolean;
  /** The panels over the stage, in stage pixels; the fit frames the memories beside them. */
  covered?: CoveredStage;
}

export interface CoveredStage {
  /** The bottom of the toolbar band. */
  top: number;
  /** The open legend's box, or none. */
  legend: Box | null;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The parts of the stage left free by the panels: below the toolbar, and either above or
 * right of the legend. */
export function freeAreas(W: number, H: number, covered: CoveredStage | undefined): Box[] {
  const top = Math.min(H, Math.max(0, covered?.top ?? 0));
  const legend = covered?.legend;
  const below = { x: 0, y: top, w: W, h: H - top };
  if (!legend) return [below];
  const right = legend.x + legend.w;
  return [
    { x: 0, y: top, w: W, h: Math.max(0, legend.y - top) },
    { x: right, y: top, w: Math.max(0, W - right), h: H - top },
  ];
}

interface Extent {
  x2: number;
  x98: number;
  y2: number;
  y98: number;
}

function fitInto(area: Box, e: Extent): ViewTransform {
  const scale = Math.max(
    0.25,
    Math.min(1.4, (area.w - FIT_MARGIN) / Math.max(1, e.x98 - e.x2), (area.h - FIT_MARGIN) / Math.max(1, e.y98 - e.y2)),
  );
  return {
    scale,
    tx: area.x + area.w / 2 - (scale * (e.x2 + e.x98)) / 2,
    ty: area.y + area.h / 2 - (scale * (e.y2 + e.y98)) / 2,
  };
}

/** Memories that may lie under the legend in a fit beside it: as many as the framing leaves out. */
const UNDER_LEGEND_SHARE = 0.02;
/** Room kept between the legend and the memories. */
const LEGEND_CLEARANCE = 8;
const BESIDE_SHRINK = 0.96;
const BESIDE_STEPS = 16;
const BESIDE_GRID = 8;

/**
 * The largest framing of the memories in the whole stage below the toolbar that leaves the
 * legend's box (nearly) clear of them: a round cloud goes on using the space above and right
 * of the legend instead of moving into one of them. Tried from the full framing down to `floor`,
 * each scale at the places closest to the middle first; none when no scale above `floor` works.
 */
function fitBeside(area: Box, legend: Box, e: Extent, nodes: readonly GraphNode[], floor: number): ViewTransform | null {
  const keepOut = {
    x: legend.x - LEGEND_CLEARANCE,
    y: legend.y - LEGEND_CLEARANCE,
    w: legend.w + 2 * LEGEND_CLEARANCE,
    h: legend.h + 2 * LEGEND_CLEARANCE,
  };
  const allowed = Math.floor(nodes.length * UNDER_LEGEND_SHARE);
  const half = FIT_MARGIN / 2;
  const full = fitInto(area, e);
  for (let k = 0, scale = full.scale; k <= BESIDE_STEPS && scale > floor; k++, scale *= BESIDE_SHRINK) {
    const range = (lo: number, hi: number) =>
      hi < lo ? [] : Array.from({ length: BESIDE_GRID + 1 }, (_, i) => lo + ((hi - lo) * i) / BESIDE_GRID);
    const txs = range(area.x + half - scale * e.x2, area.x + area.w - half - scale * e.x98);
    const tys = range(area.y + half - scale * e.y2, area.y + area.h - half - scale * e.y98);
    const middle = { tx: area.x + area.w / 2 - (scale * (e.x2 + e.x98)) / 2, ty: area.y + area.h / 2 - (scale * (e.y2 + e.y98)) / 2 };
    const places = txs
      .flatMap((tx) => tys.map((ty) => ({ tx, ty })))
      .sort((a, b) => Math.hypot(a.tx - middle.tx, a.ty - middle.ty) - Math.hypot(b.tx - middle.tx, b.ty - middle.ty));
    for (const { tx, ty } of places) {
      let under = 0;
      for (const n of nodes) {
        const x = n.x * scale + tx;
        const y = n.y * scale + ty;
        if (x > keepOut.x && x < keepOut.x + keepOut.w && y > keepOut.y && y < keepOut.y + keepOut.h && ++under > allowed) break;
      }
      if (under <= allowed) return { scale, tx, ty };
    }
  }
  return null;
}

/**
 * One frame of the fit to view: computes the target once the layout has cooled, then eases the
 * transform towards it and gives way as soon as the user moves the view. Returns whether the fit
 * is still pending.
 */
export function fitToView(fit: FitState, input: FitInput): boolean {
  const { view, nodes, W, H } = input;
  let pending = input.pending;
  if (pending && nodes.length > 0 && input.heat < FIT_HEAT) {
    pending = false;
    const xs = nodes.map((n) => n.x).filter(Number.isFinite).sort((a, b) => a - b);
    const ys = nodes.map((n) => n.y).filter(Number.isFinite).sort((a, b) => a - b);
    fit.target = null;
    if (xs.length && ys.length) {
      const extent = { x2: quantile(xs, 0.02), x98: quantile(xs, 0.98), y2: quantile(ys, 0.02), y98: quantile(ys, 0.98) };
      const fits = freeAreas(W, H, input.covered).map((area) => fitInto(area, extent));
      let target = fits.reduce((best, f) => (f.scale > best.scale ? f : best));
      const legend = input.covered?.legend;
      if (legend) {
        const below = freeAreas(W, H, { top: input.covered?.top ?? 0, legend: null })[0];
        target = fitBeside(below, legend, extent, nodes, target.scale) ?? target;
      }
      if (Number.isFinite(target.scale) && Number.isFinite(target.tx) && Number.isFinite(target.ty)) {
        fit.target = target;
      }
    }
    fit.last = { ...view };
  }
  const target = fit.target;
  if (target) {
    if (!fit.last || !same(view, fit.last)) {
      fit.target = null;
    } else {
      const k = input.reduced ? 1 : 0.07;
      view.scale += (target.scale - view.scale) * k;
      view.tx += (target.tx - view.tx) * k;
      view.ty += (target.ty - view.ty) * k;
      if (Math.abs(view.scale - target.scale) < 0.002 && Math.abs(view.tx - target.tx) < 0.5) fit.target = null;
      fit.last = { ...view };
    }
  }
  return pending;
}
