// Glows drawn as copies of the sprite made at their own size, placed on whole device pixels.
// Scaling the 128-pixel sprite for every glow of every frame is what made the cloud slow in
// software rendering; a soft glow shows no difference for half a pixel or a quarter of size.
import { hiddenCanvas, type Ctx } from "./primitives";

const MAX_SIDE = 256;
const MAX_SIZES = 400;

const sized = new Map<CanvasImageSource, Map<number, HTMLCanvasElement>>();

function spriteOfSide(sprite: CanvasImageSource, side: number): HTMLCanvasElement {
  let bySide = sized.get(sprite);
  if (!bySide) sized.set(sprite, (bySide = new Map()));
  let image = bySide.get(side);
  if (!image) {
    if (bySide.size > MAX_SIZES) bySide.clear();
    image = hiddenCanvas(side, side);
    image.getContext("2d")?.drawImage(sprite, 0, 0, side, side);
    bySide.set(side, image);
  }
  return image;
}

/**
 * Draws glows given in the context's current user space (a scale and a translation), each at
 * opacity min(1, a), skipped when a ≤ 0.003. Leaves the context's transform as it found it.
 */
export class GlowBatch {
  private a = 1;
  private d = 1;
  private e = 0;
  private f = 0;

  constructor(
    private readonly ctx: Ctx,
    private readonly sprite: CanvasImageSource,
  ) {
    const m = ctx.getTransform();
    this.a = m.a;
    this.d = m.d;
    this.e = m.e;
    this.f = m.f;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  glow(x: number, y: number, r: number, alpha: number): void {
    if (alpha <= 0.003 || !(r > 0)) return;
    const ctx = this.ctx;
    ctx.globalAlpha = Math.min(1, alpha);
    const X = this.a * x + this.e;
    const Y = this.d * y + this.f;
    const side = Math.round(2 * r * this.a);
    if (side < 1) return;
    if (side > MAX_SIDE) {
      const half = r * this.a;
      ctx.drawImage(this.sprite, X - half, Y - half, 2 * half, 2 * half);
      return;
    }
    ctx.drawImage(spriteOfSide(this.sprite, side), Math.round(X - side / 2), Math.round(Y - side / 2));
  }

  end(): void {
    this.ctx.restore();
  }
}
