// Small drawing pieces shared by the cloud and the wheel: glows, halos, bent lines, comets,
// letter-spaced text.
import type { Align } from "./labels";

export type Ctx = CanvasRenderingContext2D;

const SPRITE = 128;
const sprites = new Map<string, CanvasImageSource>();

/** "rgba(r,g,b,a)" with its opacity multiplied by k. */
function scaleAlpha(colour: string, k: number): string {
  const m = /^rgba\(([^,]+),([^,]+),([^,]+),([^)]+)\)$/.exec(colour.replace(/\s+/g, ""));
  if (!m) return colour;
  return `rgba(${m[1]},${m[2]},${m[3]},${Number(m[4]) * k})`;
}

/**
 * A canvas that is never shown: an element on the page, an OffscreenCanvas in the drawing
 * thread. Both draw through the same 2D context calls.
 */
export function hiddenCanvas(width: number, height: number): HTMLCanvasElement {
  if (typeof document === "undefined") return new OffscreenCanvas(width, height) as unknown as HTMLCanvasElement;
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  return c;
}

/** Positions within a device pixel that images drawn ahead keep, per axis. */
export const PIXEL_STEPS = 4;

/** A device coordinate in quarters of a pixel: its pixel is q >> 2 and its quarter q & 3. */
export function quarters(v: number): number {
  return Math.round(v * PIXEL_STEPS);
}

/** A radial glow image of one colour, made once per colour text and kept. */
export function glowSprite(colour: string): CanvasImageSource {
  let sprite = sprites.get(colour);
  if (sprite) return sprite;
  const canvas = hiddenCanvas(SPRITE, SPRITE);
  const g = canvas.getContext("2d");
  if (g) {
    const c = SPRITE / 2;
    const grad = g.createRadialGradient(c, c, 0, c, c, c);
    grad.addColorStop(0, colour);
    grad.addColorStop(0.18, scaleAlpha(colour, 0.45));
    grad.addColorStop(0.5, scaleAlpha(colour, 0.08));
    grad.addColorStop(1, "rgba(0,0,0,0)");
    g.fillStyle = grad;
    g.fillRect(0, 0, SPRITE, SPRITE);
  }
  sprite = canvas;
  sprites.set(colour, sprite);
  return sprite;
}

export function drawGlow(ctx: Ctx, sprite: CanvasImageSource, x: number, y: number, r: number, a: number): void {
  if (a <= 0.003 || !(r > 0)) return;
  ctx.globalAlpha = Math.min(1, a);
  ctx.drawImage(sprite, x - r, y - r, 2 * r, 2 * r);
}

/** A disc filled from the colour at its centre to transparent at its edge. */
export function drawHalo(ctx: Ctx, x: number, y: number, r: number, colour: string, a: number): void {
  if (!(r > 0)) return;
  const grad = ctx.createRadialGradient(x, y, 0, x, y, r);
  grad.addColorStop(0, colour);
  grad.addColorStop(1, "rgba(0,0,0,0)");
  ctx.globalAlpha = a;
  ctx.fillStyle = grad;
  ctx.beginPath();
  ctx.arc(x, y, r, 0, 2 * Math.PI);
  ctx.fill();
}

/** Control point of the bent line from (x0, y0) to (x1, y1). */
export function bendControl(x0: number, y0: number, x1: number, y1: number): [number, number] {
  return [(x0 + x1) / 2 - 0.12 * (y1 - y0), (y0 + y1) / 2 + 0.12 * (x1 - x0)];
}

export function addBent(ctx: Ctx | Path2D, x0: number, y0: number, x1: number, y1: number): void {
  const [cx, cy] = bendControl(x0, y0, x1, y1);
  ctx.moveTo(x0, y0);
  ctx.quadraticCurveTo(cx, cy, x1, y1);
}

export interface Seg {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The point at s along the bent or the straight path of a segment. */
export function pathPoint(seg: Seg, s: number, bent: boolean): [number, number] {
  const { x0, y0, x1, y1 } = seg;
  if (!bent) return [x0 + s * (x1 - x0), y0 + s * (y1 - y0)];
  const [cx, cy] = bendControl(x0, y0, x1, y1);
  const u = 1 - s;
  return [u * u * x0 + 2 * u * s * cx + s * s * x1, u * u * y0 + 2 * u * s * cy + s * s * y1];
}

/** A comet running along a path in the hub colour; `px` is the world size of a screen pixel. */
export function drawComet(
  ctx: Ctx,
  seg: Seg,
  p: number,
  bent: boolean,
  u: number,
  colour: string,
  sprite: CanvasImageSource,
  px: number,
): void {
  if (!(p > 0 && p < 1.25)) return;
  const d = Math.min(1, 3 * p * p - 2 * p * p * p);
  const m = p > 1 ? 1 - (p - 1) / 0.25 : 1;
  const h = Math.max(0, d - 0.3);
  ctx.strokeStyle = colour;
  ctx.lineCap = "round";
  for (let k = 0; k < 8; k++) {
    const [ax, ay] = pathPoint(seg, h + (k / 8) * (d - h), bent);
    const [bx, by] = pathPoint(seg, h + ((k + 1) / 8) * (d - h), bent);
    ctx.globalAlpha = u * m * ((k + 1) / 8) * 0.9;
    ctx.lineWidth = (0.6 + (1.4 * k) / 8) * px;
    ctx.beginPath();
    ctx.moveTo(ax, ay);
    ctx.lineTo(bx, by);
    ctx.stroke();
  }
  ctx.lineCap = "butt";
  const [hx, hy] = pathPoint(seg, d, bent);
  drawGlow(ctx, sprite, hx, hy, 14 * px, u * m * 0.9);
  ctx.globalAlpha = u * m;
  ctx.fillStyle = colour;
  ctx.beginPath();
  ctx.arc(hx, hy, 1.6 * px, 0, 2 * Math.PI);
  ctx.fill();
}

/** The characters of a text and their widths, by font then text. */
const spacedLetters = new Map<string, Map<string, { chars: string[]; widths: number[]; sum: number }>>();
const SPACED_LIMIT = 2000;

function lettersOf(ctx: Ctx, font: string, text: string): { chars: string[]; widths: number[]; sum: number } {
  let byText = spacedLetters.get(font);
  if (!byText) spacedLetters.set(font, (byText = new Map()));
  let letters = byText.get(text);
  if (!letters) {
    const chars = [...text];
    const widths = chars.map((c) => ctx.measureText(c).width);
    letters = { chars, widths, sum: widths.reduce((a, b) => a + b, 0) };
    if (byText.size > SPACED_LIMIT) byText.clear();
    byText.set(text, letters);
  }
  return letters;
}

/**
 * Text with extra space between its letters; a plain draw when the spacing is not positive.
 * `font` is the context's font, when the caller knows it (reading it writes the font out anew).
 */
export function spacedText(ctx: Ctx, text: string, x: number, y: number, spacing: number, align: Align, font?: string): void {
  if (spacing <= 0) {
    ctx.textAlign = align;
    ctx.fillText(text, x, y);
    return;
  }
  const { chars, widths, sum } = lettersOf(ctx, font ?? ctx.font, text);
  const total = sum + spacing * (chars.length - 1);
  let cx = align === "center" ? x - total / 2 : align === "right" ? x - total : x;
  const saved = ctx.textAlign;
  ctx.textAlign = "left";
  for (let i = 0; i < chars.length; i++) {
    ctx.fillText(chars[i], cx, y);
    cx += widths[i] + spacing;
  }
  ctx.textAlign = saved;
}

/** Cuts a text longer than `max` characters to its first max − 1 and "…". */
export function ellipsize(text: string, max: number): string {
  const chars = [...text];
  return chars.length > max ? chars.slice(0, max - 1).join("") + "…" : text;
}

const backgrounds = new Map<string, HTMLCanvasElement>();

/** The radial background of the stage, painted once per size and colours, then copied. */
export function fillBackground(ctx: Ctx, W: number, H: number, bg: string, bgEdge: string): void {
  const key = `${W}x${H}|${bg}|${bgEdge}`;
  let image = backgrounds.get(key);
  if (!image) {
    image = hiddenCanvas(W, H);
    const g = image.getContext("2d");
    if (g) {
      const grad = g.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, 0.75 * Math.max(W, H));
      grad.addColorStop(0, bg);
      grad.addColorStop(1, bgEdge);
      g.fillStyle = grad;
      g.fillRect(0, 0, W, H);
    }
    if (backgrounds.size > 4) backgrounds.clear();
    backgrounds.set(key, image);
  }
  ctx.globalAlpha = 1;
  ctx.drawImage(image, 0, 0, W, H);
}
