// Where each part of the wheel lies on the stage: its centre and ring in the space the panels
// leave free, the hubs with their leaves, and the hub labels placed clear of every dot. Pure:
// the drawing, the hit targets and the tests read the same layout.
import { freeAreas, type Box, type CoveredStage } from "../view/transform";
import { importanceOf, nodeRadius } from "./themes";
import type { GraphReplyNode, WheelHub, WheelModel } from "./types";

export type WheelAlign = "left" | "right" | "center";

/** A text block's size. */
export interface LabelSize {
  w: number;
  h: number;
}

/** A hub label as drawn: its name line (whole, or cut and ended with "…") and its block's size. */
export interface HubText extends LabelSize {
  name: string;
  /** The count line under the name, when there is one (the number alone where its unit has no room). */
  count: string | null;
  /** Characters of the name drawn, of the whole name. */
  kept: number;
  length: number;
}

/** How the drawing measures the wheel's texts, for the layout to keep them clear and on the stage. */
export interface WheelTexts {
  /** Changes whenever a measure would. */
  key: string;
  /** The hub's label, its name cut (and its count's unit dropped) to fit `maxWidth` when it is wider. */
  hub: (hub: WheelHub, maxWidth: number) => HubText;
  /** The centre's block: its name and the back line under it. */
  centre: (label: string) => LabelSize;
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
  /** The text block with its padding. */
  box: Box;
  text: HubText;
  /** No dot of the wheel and nothing of the centre lies under the block. */
  clear: boolean;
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
  /** Where the wheel may draw: every label lies within it. */
  room: Box;
  /** The centre's name and back line, with their padding. */
  centre: Box;
  /** Everything drawn, labels included. */
  bounds: Box;
}

export const LEAF_DOT = 1.8;
const LABEL_PAD = 4;
/** The name line's middle lies this far below the top of the text block. */
const NAME_MIDDLE = 9;
/** The centre's block starts this far below the centre. */
const CENTRE_TOP = 14;
/** How far the label goes out from the ring at least, and the step when that is not clear. */
const LABEL_OUT = { memory: 16, hub: 30 };
const LABEL_STEP = 4;
const LABEL_MAX_OUT = 160;
/**
 * The fewest characters a cut name keeps, tried in turn: the wheel is made smaller before a name
 * is cut shorter than the first, then the second, and so on.
 */
const LEGIBLE_CHARS = [10, 6, 3];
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

/** The widest text that fits between a label's anchor and the room's edges. */
function widthAt(room: Box, x: number, align: WheelAlign): number {
  const left = x - room.x;
  const right = room.x + room.w - x;
  const w = align === "left" ? right : align === "right" ? left : 2 * Math.min(left, right);
  return Math.max(0, w - 2 * LABEL_PAD);
}

/** How far a span must move to lie within [start, start + size] (towards its start when it is longer). */
function shiftInto(x: number, w: number, start: number, size: number): number {
  if (w >= size || x < start) return start - x;
  return Math.min(0, start + size - (x + w));
}

export function touches(box: Box, dot: WheelDot): boolean {
  const nx = Math.max(box.x, Math.min(dot.x, box.x + box.w));
  const ny = Math.max(box.y, Math.min(dot.y, box.y + box.h));
  return (dot.x - nx) ** 2 + (dot.y - ny) ** 2 < dot.r * dot.r;
}

export function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

function union(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/**
 * The wheel around (cx, cy) for a free square of side m, at the given rotation: the ring at 0.3 m,
 * leaves fanned out 0.065 m from their hub, and each label pushed out from the ring until its
 * block touches no dot (its own hub's leaves, its neighbours', any hub disc) nor the centre's
 * texts. A name wider than the room left beside it is cut to fit, and a block that would still
 * leave the room is moved into it.
 */
export function placeWheel(
  wheel: WheelModel,
  rotation: number,
  cx: number,
  cy: number,
  m: number,
  texts: WheelTexts,
  room: Box,
): WheelLayout {
  const hubs = wheel.hubs;
  const memoryLevel = hubs[0]?.kind === "memory";
  const ring = 0.3 * m;
  const fan = Math.min(0.5, ((2 * Math.PI) / Math.max(1, hubs.length)) * 0.42);
  const centreSize = texts.centre(wheel.centerLabel);
  const centre = {
    x: cx - centreSize.w / 2 - LABEL_PAD,
    y: cy + CENTRE_TOP - LABEL_PAD,
    w: centreSize.w + 2 * LABEL_PAD,
    h: centreSize.h + 2 * LABEL_PAD,
  };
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
    const none: HubText = { name: "", count: null, kept: 0, length: 0, w: 0, h: 0 };
    const label: PlacedLabel = { x, y, align: alignFor(cos), box: { x, y, w: 0, h: 0 }, text: none, clear: true };
    return { hub, angle, cos, sin, x, y, r, leaves, label };
  });
  const dots: WheelDot[] = placed.flatMap((p) => [{ x: p.x, y: p.y, r: p.r }, ...p.leaves]);
  const blocked = (box: Box) => overlaps(box, centre) || dots.some((d) => touches(box, d));
  let bounds: Box = union({ x: cx - 34, y: cy - 34, w: 68, h: 68 }, centre);
  for (const p of placed) {
    const { align } = p.label;
    const at = (o: number) => {
      const x = p.x + o * p.cos;
      const y = p.y + o * p.sin;
      const text = texts.hub(p.hub, widthAt(room, x, align));
      return { x, y, align, text, box: labelBox(x, y, align, text), clear: true };
    };
    let out = memoryLevel ? LABEL_OUT.memory : LABEL_OUT.hub;
    let label = at(out);
    while (out < LABEL_MAX_OUT && blocked(label.box)) label = at((out += LABEL_STEP));
    const dx = shiftInto(label.box.x, label.box.w, room.x, room.w);
    const dy = shiftInto(label.box.y, label.box.h, room.y, room.h);
    const box = { ...label.box, x: label.box.x + dx, y: label.box.y + dy };
    p.label = { ...label, x: label.x + dx, y: label.y + dy, box, clear: !blocked(box) };
    bounds = union(bounds, box);
    for (const d of [p, ...p.leaves]) bounds = union(bounds, { x: d.x - d.r, y: d.y - d.r, w: 2 * d.r, h: 2 * d.r });
  }
  return { cx, cy, m, ring, memoryLevel, hubs: placed, room, centre, bounds };
}

function inside(b: Box, area: Box): boolean {
  return b.x >= area.x && b.y >= area.y && b.x + b.w <= area.x + area.w && b.y + b.h <= area.y + area.h;
}

/** What a fitted wheel must keep, from the most to the least asked for. */
const FITS: ((label: PlacedLabel) => boolean)[] = [
  (l) => l.text.kept === l.text.length,
  ...LEGIBLE_CHARS.map((least) => (l: PlacedLabel) => l.text.kept >= Math.min(l.text.length, least)),
  () => true,
];

/** Everything on the stage, every label clear, and the centre's texts under no dot. */
function fits(layout: WheelLayout, keeps: (label: PlacedLabel) => boolean): boolean {
  if (!inside(layout.bounds, layout.room)) return false;
  const centre = layout.centre;
  for (const h of layout.hubs) {
    if (!h.label.clear || !keeps(h.label)) return false;
    if ([h, ...h.leaves].some((d) => touches(centre, d))) return false;
  }
  return true;
}

/**
 * The wheel at its largest that lies whole in one of the free areas, centred in it: with whole
 * names if it can, else with names cut no shorter than a legible length, else cut as they must;
 * with no area large enough, the smallest wheel in the largest area, its names cut to the stage.
 */
export function fitWheel(
  wheel: WheelModel,
  rotation: number,
  W: number,
  H: number,
  covered: CoveredStage | null | undefined,
  texts: WheelTexts,
): WheelLayout {
  const rooms = freeAreas(W, H, covered ?? undefined)
    .map((area) => ({ x: area.x + AREA_MARGIN, y: area.y + AREA_MARGIN, w: area.w - 2 * AREA_MARGIN, h: area.h - 2 * AREA_MARGIN }))
    .filter((room) => room.w > 0 && room.h > 0);
  for (const keeps of FITS) {
    let best: WheelLayout | null = null;
    let bestM = 0;
    for (const room of rooms) {
      let m = Math.min(room.w, room.h);
      for (let step = 0; step <= SHRINK_STEPS && m > bestM; step++, m *= SHRINK) {
        const layout = placeWheel(wheel, rotation, room.x + room.w / 2, room.y + room.h / 2, m, texts, room);
        // Centred on what it draws, not on its centre point: long labels on one side move it over.
        const dx = room.x + room.w / 2 - (layout.bounds.x + layout.bounds.w / 2);
        const dy = room.y + room.h / 2 - (layout.bounds.y + layout.bounds.h / 2);
        const moved = placeWheel(wheel, rotation, layout.cx + dx, layout.cy + dy, m, texts, room);
        const fitted = [moved, layout].find((l) => fits(l, keeps));
        if (fitted) {
          best = fitted;
          bestM = m;
          break;
        }
      }
    }
    if (best) return best;
  }
  const room = rooms.reduce<Box | null>((a, b) => (a && Math.min(a.w, a.h) >= Math.min(b.w, b.h) ? a : b), null) ?? {
    x: 0,
    y: 0,
    w: W,
    h: H,
  };
  const m = Math.min(room.w, room.h) * SHRINK ** SHRINK_STEPS;
  return placeWheel(wheel, rotation, room.x + room.w / 2, room.y + room.h / 2, m, texts, room);
}
