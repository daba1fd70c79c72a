// Where each part of the wheel lies on the stage: its centre and ring in the space the panels
// leave free, the hubs with their leaves, and the hub labels placed clear of every dot. Pure:
// the drawing, the hit targets and the tests read the same layout.
import { freeAreas, type Box, type CoveredStage } from "../view/transform";
import { importanceOf, nodeRadius } from "./themes";
import type { GraphReplyNode, WheelHub, WheelModel } from "./types";

export type WheelAlign = "left" | "right" | "center";

/** A hub label's text block: the name line (and the count line under it, when there is one). */
export interface LabelSize {
  w: number;
  h: number;
}

export interface WheelDot {
  x: number;
  y: number;
  r: number;
}

export interface PlacedLabel {
  /** Where the name line's middle starts, ends or is centred, by `align`. */
  x: number;
  y: number;
  align: WheelAlign;
  /** The text block with its padding, which no dot of the wheel touches. */
  box: Box;
}

export interface PlacedHub {
  hub: WheelHub;
  angle: number;
  cos: number;
  sin: number;
  x: number;
  y: number;
  /** The hub's disc. */
  r: number;
  leaves: (WheelDot & { node: GraphReplyNode })[];
  label: PlacedLabel;
}

export interface WheelLayout {
  cx: number;
  cy: number;
  /** The side of the free square the wheel was sized for. */
  m: number;
  ring: number;
  memoryLevel: boolean;
  hubs: PlacedHub[];
  /** Everything drawn, labels included. */
  bounds: Box;
}

export const LEAF_DOT = 1.8;
const LABEL_PAD = 4;
/** The name line's middle lies this far below the top of the text block. */
const NAME_MIDDLE = 9;
/** How far the label goes out from the ring at least, and the step when that is not clear. */
const LABEL_OUT = { memory: 16, hub: 30 };
const LABEL_STEP = 4;
const LABEL_MAX_OUT = 160;
/** Space kept between the wheel and the edges of its area. */
const AREA_MARGIN = 12;
const SHRINK = 0.94;
const SHRINK_STEPS = 14;

export function hubRadius(count: number): number {
  return 7 + Math.min(9, 2.2 * Math.log2(1 + count));
}

function alignFor(cos: number): WheelAlign {
  return cos > 0.25 ? "left" : cos < -0.25 ? "right" : "center";
}

function labelBox(x: number, y: number, align: WheelAlign, size: LabelSize): Box {
  const left = align === "left" ? x : align === "right" ? x - size.w : x - size.w / 2;
  return { x: left - LABEL_PAD, y: y - NAME_MIDDLE - LABEL_PAD, w: size.w + 2 * LABEL_PAD, h: size.h + 2 * LABEL_PAD };
}

export function touches(box: Box, dot: WheelDot): boolean {
  const nx = Math.max(box.x, Math.min(dot.x, box.x + box.w));
  const ny = Math.max(box.y, Math.min(dot.y, box.y + box.h));
  return (dot.x - nx) ** 2 + (dot.y - ny) ** 2 < dot.r * dot.r;
}

function union(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/**
 * The wheel around (cx, cy) for a free square of side m, at the given rotation: the ring at 0.3 m,
 * leaves fanned out 0.065 m from their hub, and each label pushed out from the ring until its
 * block touches no dot (its own hub's leaves, its neighbours', any hub disc).
 */
export function placeWheel(
  wheel: WheelModel,
  rotation: number,
  cx: number,
  cy: number,
  m: number,
  size: (hub: WheelHub) => LabelSize,
): WheelLayout {
  const hubs = wheel.hubs;
  const memoryLevel = hubs[0]?.kind === "memory";
  const ring = 0.3 * m;
  const fan = Math.min(0.5, ((2 * Math.PI) / Math.max(1, hubs.length)) * 0.42);
  const placed: PlacedHub[] = hubs.map((hub) => {
    const angle = hub.angle + rotation;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    const x = cx + ring * cos;
    const y = cy + ring * sin;
    const n = memoryLevel ? 0 : hub.leaves.length;
    const leaves = hub.leaves.slice(0, n).map((node, k) => {
      const la = n === 1 ? angle : angle + (k / (n - 1) - 0.5) * 2 * fan;
      const dist = 0.065 * m * (0.7 + 0.18 * (k % 3));
      return { x: x + dist * Math.cos(la), y: y + dist * Math.sin(la), r: LEAF_DOT, node };
    });
    const r = memoryLevel ? nodeRadius(hub.node ? importanceOf(hub.node) : undefined) + 1 : hubRadius(hub.count);
    return { hub, angle, cos, sin, x, y, r, leaves, label: { x, y, align: alignFor(cos), box: { x, y, w: 0, h: 0 } } };
  });
  const dots: WheelDot[] = placed.flatMap((p) => [{ x: p.x, y: p.y, r: p.r }, ...p.leaves]);
  let bounds: Box = { x: cx - 34, y: cy - 34, w: 68, h: 68 };
  for (const p of placed) {
    const text = size(p.hub);
    let out = memoryLevel ? LABEL_OUT.memory : LABEL_OUT.hub;
    const at = (o: number) => labelBox(p.x + o * p.cos, p.y + o * p.sin, p.label.align, text);
    while (out < LABEL_MAX_OUT && dots.some((d) => touches(at(out), d))) out += LABEL_STEP;
    p.label = { x: p.x + out * p.cos, y: p.y + out * p.sin, align: p.label.align, box: at(out) };
    bounds = union(bounds, p.label.box);
    for (const d of [p, ...p.leaves]) bounds = union(bounds, { x: d.x - d.r, y: d.y - d.r, w: 2 * d.r, h: 2 * d.r });
  }
  return { cx, cy, m, ring, memoryLevel, hubs: placed, bounds };
}

function inside(b: Box, area: Box): boolean {
  return b.x >= area.x && b.y >= area.y && b.x + b.w <= area.x + area.w && b.y + b.h <= area.y + area.h;
}

/**
 * The wheel at its largest that lies whole (labels included) in one of the free areas, centred
 * in it; with no area large enough, the smallest wheel in the largest area.
 */
export function fitWheel(
  wheel: WheelModel,
  rotation: number,
  W: number,
  H: number,
  covered: CoveredStage | null | undefined,
  size: (hub: WheelHub) => LabelSize,
): WheelLayout {
  let best: WheelLayout | null = null;
  let bestM = 0;
  let fallback: { area: Box; m: number } | null = null;
  for (const area of freeAreas(W, H, covered ?? undefined)) {
    const room = { x: area.x + AREA_MARGIN, y: area.y + AREA_MARGIN, w: area.w - 2 * AREA_MARGIN, h: area.h - 2 * AREA_MARGIN };
    if (room.w <= 0 || room.h <= 0) continue;
    let m = Math.min(room.w, room.h);
    if (!fallback || m > fallback.area.w) fallback = { area: room, m: m * SHRINK ** SHRINK_STEPS };
    for (let step = 0; step <= SHRINK_STEPS && m > bestM; step++, m *= SHRINK) {
      const layout = placeWheel(wheel, rotation, room.x + room.w / 2, room.y + room.h / 2, m, size);
      // Centred on what it draws, not on its centre point: long labels on one side move it over.
      const dx = room.x + room.w / 2 - (layout.bounds.x + layout.bounds.w / 2);
      const dy = room.y + room.h / 2 - (layout.bounds.y + layout.bounds.h / 2);
      const moved = placeWheel(wheel, rotation, layout.cx + dx, layout.cy + dy, m, size);
      if (inside(moved.bounds, room)) {
        best = moved;
        bestM = m;
        break;
      }
    }
  }
  if (best) return best;
  const area = fallback?.area ?? { x: 0, y: 0, w: W, h: H };
  return placeWheel(wheel, rotation, area.x + area.w / 2, area.y + area.h / 2, fallback?.m ?? Math.min(W, H), size);
}
