// Label texts of the cloud and their placement without overlap.

const MONTH =
  "(?:jan(?:uary|vier)?|feb(?:ruary)?|f[ée]v(?:rier)?|mar(?:ch|s)?|apr(?:il)?|avr(?:il)?|may|mai|june?|juin|july?|juil(?:let)?|aug(?:ust)?|ao[uû]t|sept?(?:ember|embre)?|oct(?:ober|obre)?|nov(?:ember|embre)?|dec(?:ember)?|d[ée]c(?:embre)?)\\.?";
const DATE =
  "(?:\\d{4}-\\d{2}-\\d{2}" +
  "|\\d{1,2}(?:st|nd|rd|th)?\\s+" + MONTH + "\\s+\\d{4}" +
  "|" + MONTH + "\\s+\\d{1,2}(?:st|nd|rd|th)?,?\\s+\\d{4}" +
  "|" + MONTH + "\\s+\\d{4})";
const KINDS =
  "(?:note|to[- ]?do|intention|idea|id[ée]e|context|contexte|preference(?: confirmed| noted)?|pr[ée]f[ée]rence|decision(?: made)?|d[ée]cision|[a-z]+ decision|d[ée]cision technique|problem (?:solved|fixed)|probl[èe]me r[ée]solu|reminder|rappel)";

const DATE_PREFIX = new RegExp(
  "^\\s*(?:(?:on|as of|since|le|au|depuis le|en)\\s+)?" + DATE + "\\s*[:,\\-–—]?\\s*",
  "i",
);
const KIND_PREFIX = new RegExp(
  "^\\s*" + KINDS + "\\s*(?:" + DATE + "|\\(" + DATE + "\\))?\\s*[:\\-–—]\\s*",
  "i",
);
const TRAILING = /[\s,.;:–—-]+$/u;

/** A memory label without its leading kind and date, cut to `max` characters with "…". */
export function cleanLabel(text: string, max: number): string {
  let s = text;
  for (let round = 0; round < 3; round++) {
    const next = s.replace(KIND_PREFIX, "").replace(DATE_PREFIX, "");
    if (next === s) break;
    s = next;
  }
  s = s.trim();
  if ([...s].length < 3) s = text.trim();
  const chars = [...s];
  if (chars.length <= max) return s;
  let cut = chars.slice(0, max - 1).join("");
  const space = cut.lastIndexOf(" ");
  if (space > 0.6 * max) cut = cut.slice(0, space);
  return cut.replace(TRAILING, "") + "…";
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type Align = "left" | "right" | "center";

export interface LabelOption {
  side: number;
  box: Box;
  ax: number;
  ay: number;
  align: Align;
}

export interface LabelRequest {
  key: string;
  priority: number;
  options: LabelOption[];
  /** The obstacle this label belongs to (a hub's own square), which it may touch. */
  own?: number;
}

const MARGIN = 3;

function overlaps(a: Box, b: Box): boolean {
  return (
    a.x - MARGIN < b.x + b.w &&
    a.x + a.w + MARGIN > b.x &&
    a.y - MARGIN < b.y + b.h &&
    a.y + a.h + MARGIN > b.y
  );
}

/**
 * Places labels by priority, highest first (ties in the given order), each at its first option
 * whose box, grown by 3 pixels, is free; returns the chosen option per placed label's index.
 */
export function placeLabels(
  labels: readonly LabelRequest[],
  obstacles: readonly Box[],
  limit: number,
): Map<number, LabelOption> {
  const order = labels.map((_, i) => i).sort((a, b) => labels[b].priority - labels[a].priority || a - b);
  const taken: Box[] = [...obstacles];
  const placed = new Map<number, LabelOption>();
  for (const i of order) {
    if (placed.size >= limit) break;
    const own = labels[i].own;
    const option = labels[i].options.find((o) => !taken.some((b, k) => k !== own && overlaps(o.box, b)));
    if (!option) continue;
    taken.push(option.box);
    placed.set(i, option);
  }
  return placed;
}

export const LABEL_HEIGHT = 18;

/** The square kept clear around a project hub at the screen point (x, y). */
export function hubObstacle(x: number, y: number, scale: number): Box {
  const half = 10 * Math.max(1, 0.6 * scale);
  return { x: x - half, y: y - half, w: 2 * half, h: 2 * half };
}

/** A hub label's one option: its text of width w centred 13 pixels below the disc's bottom. */
export function hubLabelOption(x: number, discBottom: number, w: number): LabelOption {
  const y = discBottom + 13;
  return { side: 0, box: { x: x - w / 2 - 5, y: y - 9, w: w + 10, h: LABEL_HEIGHT }, ax: x, ay: y, align: "center" };
}

/** The four sides of a memory label around its point, the remembered side tried first. */
export function memoryLabelOptions(
  x: number,
  y: number,
  w: number,
  gap: number,
  remembered: number | undefined,
  bounds: { W: number; H: number; top: number },
): LabelOption[] {
  const s = w + 10;
  const g = gap + 5;
  const all: LabelOption[] = [
    { side: 0, box: { x: x + g - 5, y: y - 9, w: s, h: 18 }, ax: x + g, ay: y, align: "left" },
    { side: 1, box: { x: x - g - w - 5, y: y - 9, w: s, h: 18 }, ax: x - g, ay: y, align: "right" },
    { side: 2, box: { x: x - s / 2, y: y - g - 18, w: s, h: 18 }, ax: x, ay: y - g - 9, align: "center" },
    { side: 3, box: { x: x - s / 2, y: y + g, w: s, h: 18 }, ax: x, ay: y + g + 9, align: "center" },
  ];
  const sides = [...new Set([remembered ?? 0, 0, 1, 2, 3])];
  return sides
    .map((side) => all[side])
    .filter(
      ({ box }) =>
        box.x >= 4 && box.x + box.w <= bounds.W - 4 && box.y >= bounds.top && box.y + box.h <= bounds.H - 4,
    );
}

export interface LabelState {
  on: boolean;
  side: number;
  a: number;
}

/** The next opacity of a label that is (or is not) placed this frame. */
export function fadeLabel(prev: number | undefined, placed: boolean, reduced: boolean): number {
  const target = placed ? 1 : 0;
  if (reduced) return target;
  const a0 = prev ?? 0;
  return a0 + (target - a0) * (placed ? 0.22 : 0.35);
}
