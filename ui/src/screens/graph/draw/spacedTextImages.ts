// Letter-spaced texts drawn once into an image and then copied. A spaced text is one text draw
// per letter, and the cloud's theme names, drawn every frame, cost more than all its other
// labels together in the shell's canvas. The image holds the text drawn exactly as it would be,
// at its position within a device pixel to a quarter of a pixel, and is copied unscaled onto
// whole pixels: the letters land within an eighth of a pixel of where they would be drawn.
import { hiddenCanvas, PIXEL_STEPS, quarters, spacedText, type Ctx } from "./primitives";

/** Images kept before they are made anew. */
const LIMIT = 300;
/** Room around the text, in font sizes: above the baseline, below it, at each side. */
const ROOM = { above: 1.3, below: 0.5, side: 0.3 } as const;

interface TextImage {
  image: HTMLCanvasElement;
  /** Device pixels from the image's corner to the text's start on its baseline, before the quarter-pixel shift. */
  dx: number;
  dy: number;
}

const images = new Map<string, TextImage | null>();

/**
 * Draws `text` left-aligned from (x, y) on its alphabetic baseline, with `spacing` between its
 * letters, in the context's current transform (a uniform scale and a translation), fill colour
 * and opacity; `font` (with its size in pixels) is set on the context, and `width` is the text's
 * spaced width. Falls back to drawing the letters where no image can be made.
 */
export function drawSpacedImage(ctx: Ctx, text: string, x: number, y: number, spacing: number, font: string, width: number): void {
  const m = ctx.getTransform();
  const ratio = m.a;
  const qx = quarters(ratio * x + m.e);
  const qy = quarters(ratio * y + m.f);
  const fx = qx & 3;
  const fy = qy & 3;
  const colour = String(ctx.fillStyle);
  const key = `${font}\u0000${colour}\u0000${ratio}\u0000${spacing}\u0000${fx}\u0000${fy}\u0000${text}`;
  let made = images.get(key);
  if (made === undefined) {
    made = makeImage(text, spacing, font, colour, ratio, width, fx / PIXEL_STEPS, fy / PIXEL_STEPS);
    if (images.size >= LIMIT) images.clear();
    images.set(key, made);
  }
  if (!made) {
    spacedText(ctx, text, x, y, spacing, "left", font);
    return;
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(made.image, (qx >> 2) - made.dx, (qy >> 2) - made.dy);
  ctx.setTransform(m);
}

function makeImage(
  text: string,
  spacing: number,
  font: string,
  colour: string,
  ratio: number,
  width: number,
  fx: number,
  fy: number,
): TextImage | null {
  const size = Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] ?? 16);
  const dx = Math.ceil(ROOM.side * size * ratio);
  const dy = Math.ceil(ROOM.above * size * ratio);
  const w = Math.ceil(width * ratio) + 2 * dx + 1;
  const h = dy + Math.ceil(ROOM.below * size * ratio) + 1;
  const image = hiddenCanvas(w, h);
  const g = image.getContext("2d");
  if (!g) return null;
  g.setTransform(ratio, 0, 0, ratio, dx + fx, dy + fy);
  g.font = font;
  g.fillStyle = colour;
  g.textBaseline = "alphabetic";
  spacedText(g, text, 0, 0, spacing, "left", font);
  return { image, dx, dy };
}
