// The memories' discs as copies of discs drawn once per colour, radius and position within a
// pixel. Filling a thousand small circles one by one, each with its own path and colour, is the
// most costly pass of a cloud frame in software rendering; copying a small ready-made image to
// whole pixels costs what a glow does.
//
// A disc's radius is kept to an eighth of a device pixel and its centre to a quarter: it is
// copied, without scaling, from the image of that radius whose disc lies that far within its
// first pixel, so that it lands within an eighth of a pixel of where a circle would be filled,
// with the same anti-aliased edge.
import { hiddenCanvas, PIXEL_STEPS, quarters, type Ctx } from "./primitives";

/** Past this radius in device pixels, a disc is filled as a circle. */
const MAX_RADIUS = 24;
/** New images a frame may make; the other discs are filled as circles. */
const NEW_PER_FRAME = 48;
/** Radii kept per colour before they are made anew. */
const MAX_PER_COLOUR = 64;
const STEPS = PIXEL_STEPS;

/** One colour's disc of one radius at the 16 positions within a pixel, made as they are needed. */
interface Sized {
  margin: number;
  images: (HTMLCanvasElement | null)[];
}

const discs = new Map<string, Map<number, Sized>>();

function makeImage(colour: string, radius: number, margin: number, i: number, j: number): HTMLCanvasElement | null {
  const side = 2 * margin + 1;
  const image = hiddenCanvas(side, side);
  const g = image.getContext("2d");
  if (!g) return null;
  g.fillStyle = colour;
  g.beginPath();
  g.arc(margin + i / STEPS, margin + j / STEPS, radius, 0, 2 * Math.PI);
  g.fill();
  return image;
}

/**
 * Draws discs given in the context's current user space (a uniform scale and a translation) with
 * the context's compositing. Leaves the context's transform as it found it.
 */
export class DiscBatch {
  private readonly a: number;
  private readonly e: number;
  private readonly f: number;
  private made = 0;
  private colour = "";
  private byRadius: Map<number, Sized> | null = null;
  private x = 0;
  private y = 0;
  private alpha = -1;
  private fill = "";

  constructor(private readonly ctx: Ctx) {
    const m = ctx.getTransform();
    this.a = m.a;
    this.e = m.e;
    this.f = m.f;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  /** A disc of radius r at (x, y), in `colour` at opacity min(1, alpha). */
  disc(x: number, y: number, r: number, colour: string, alpha: number): void {
    const ctx = this.ctx;
    if (alpha !== this.alpha) ctx.globalAlpha = Math.min(1, (this.alpha = alpha));
    const X = this.a * x + this.e;
    const Y = this.a * y + this.f;
    const R = Math.round(this.a * r * 8) / 8;
    const image = R > 0 && R <= MAX_RADIUS ? this.image(colour, R, X, Y) : null;
    if (!image) {
      if (colour !== this.fill) ctx.fillStyle = this.fill = colour;
      ctx.beginPath();
      ctx.arc(X, Y, this.a * r, 0, 2 * Math.PI);
      ctx.fill();
      return;
    }
    ctx.drawImage(image, this.x, this.y);
  }

  end(): void {
    this.ctx.restore();
  }

  /** The image for a disc of radius R centred at (X, Y), and where it goes (this.x, this.y). */
  private image(colour: string, R: number, X: number, Y: number): HTMLCanvasElement | null {
    if (colour !== this.colour) {
      this.colour = colour;
      this.byRadius = discs.get(colour) ?? null;
      if (!this.byRadius) discs.set(colour, (this.byRadius = new Map()));
    }
    const byRadius = this.byRadius!;
    const key = R * 8;
    let sized = byRadius.get(key);
    if (!sized) {
      if (byRadius.size >= MAX_PER_COLOUR) byRadius.clear();
      sized = { margin: Math.ceil(R) + 1, images: new Array<HTMLCanvasElement | null>(STEPS * STEPS).fill(null) };
      byRadius.set(key, sized);
    }
    const qx = quarters(X);
    const qy = quarters(Y);
    const i = qx & 3;
    const j = qy & 3;
    const cell = j * STEPS + i;
    let image = sized.images[cell];
    if (!image) {
      if (this.made >= NEW_PER_FRAME) return null;
      this.made++;
      image = sized.images[cell] = makeImage(colour, R, sized.margin, i, j);
      if (!image) return null;
    }
    this.x = (qx >> 2) - sized.margin;
    this.y = (qy >> 2) - sized.margin;
    return image;
  }
}
