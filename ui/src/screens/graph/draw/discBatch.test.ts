import { DiscBatch } from "./discBatch";
import type { Ctx } from "./primitives";

interface Disc {
  x: number;
  y: number;
  r: number;
  colour: string;
  alpha: number;
}

/** A 2D context that records the discs it ends up showing, whether filled as circles or copied from images. */
function recorder(shown: Disc[], transform = { a: 1, e: 0, f: 0 }): Ctx {
  const state: Record<string, unknown> = { fillStyle: "#000", globalAlpha: 1 };
  let m = { ...transform };
  const stack: (typeof m)[] = [];
  let arc: { x: number; y: number; r: number } | null = null;
  const calls: Record<string, (...a: never[]) => unknown> = {
    save: () => stack.push({ ...m }),
    restore: () => (m = stack.pop() ?? m),
    getTransform: () => ({ a: m.a, b: 0, c: 0, d: m.a, e: m.e, f: m.f }),
    setTransform: (a: number, _b: number, _c: number, _d: number, e: number, f: number) => (m = { a, e, f }),
    arc: (x: number, y: number, r: number) => (arc = { x: m.a * x + m.e, y: m.a * y + m.f, r: m.a * r }),
    fill: () => arc && shown.push({ ...arc, colour: String(state.fillStyle), alpha: Number(state.globalAlpha) }),
    drawImage: (image: { disc: Disc }, x: number, y: number) => {
      const d = image.disc;
      shown.push({ ...d, x: m.a * (x + d.x) + m.e, y: m.a * (y + d.y) + m.f, alpha: Number(state.globalAlpha) });
    },
  };
  return new Proxy({} as Ctx, {
    get: (_, key) => (key in state ? state[String(key)] : (calls[String(key)] ?? (() => {}))),
    set: (_, key, value) => ((state[String(key)] = value), true),
  });
}

describe("discs copied from ready-made images", () => {
  beforeEach(() => {
    // Each image records the disc drawn into it, in its own pixels.
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
      const images: Disc[] = [];
      const ctx = recorder(images);
      const canvas = this as unknown as { disc: Disc };
      return new Proxy(ctx, {
        get: (target, key) =>
          key === "fill"
            ? () => {
                (target as unknown as { fill: () => void }).fill();
                canvas.disc = images[images.length - 1];
              }
            : Reflect.get(target, key),
      }) as unknown as RenderingContext;
    } as never);
  });
  afterEach(() => vi.restoreAllMocks());

  const draw = (discs: Disc[], transform: { a: number; e: number; f: number }) => {
    const shown: Disc[] = [];
    const ctx = recorder(shown, transform);
    const batch = new DiscBatch(ctx);
    for (const d of discs) batch.disc(d.x, d.y, d.r, d.colour, d.alpha);
    batch.end();
    return { shown, transform: ctx.getTransform() };
  };

  const expected = (d: Disc, t: { a: number; e: number; f: number }) => ({ x: t.a * d.x + t.e, y: t.a * d.y + t.f, r: t.a * d.r });

  it.each([
    ["at the pixel ratio alone", { a: 1, e: 0, f: 0 }],
    ["zoomed on a double-density screen", { a: 2 * 1.37, e: 13.3, f: -7.9 }],
    ["zoomed out", { a: 0.41, e: 200.2, f: 90.7 }],
  ])("lands within an eighth of a pixel of the circle, in its colour and opacity, %s", (_, t) => {
    const discs: Disc[] = [
      { x: 10.13, y: 20.61, r: 3.1, colour: "#6b6b6b", alpha: 1 },
      { x: -4.5, y: 7.97, r: 2.2, colour: "#d9d9d9", alpha: 0.15 },
      { x: 333.3, y: 12.01, r: 4.96, colour: "#6b6b6b", alpha: 0.6 },
      // Too large for an image: filled as a circle, where it is.
      { x: 50, y: 60, r: 40, colour: "#f5f4f1", alpha: 1 },
    ];
    const { shown, transform } = draw(discs, t);
    expect(shown).toHaveLength(discs.length);
    shown.forEach((s, i) => {
      const e = expected(discs[i], t);
      expect(Math.abs(s.x - e.x)).toBeLessThanOrEqual(1 / 8 + 1e-9);
      expect(Math.abs(s.y - e.y)).toBeLessThanOrEqual(1 / 8 + 1e-9);
      expect(Math.abs(s.r - e.r)).toBeLessThanOrEqual(1 / 16 + 1e-9);
      expect([s.colour, s.alpha]).toEqual([discs[i].colour, discs[i].alpha]);
    });
    expect(transform).toMatchObject({ a: t.a, e: t.e, f: t.f });
  });

  it("draws a disc that moved or changed colour at its new place and colour on the next frame", () => {
    const t = { a: 1.5, e: 3, f: 4 };
    const first: Disc = { x: 100.2, y: 50.7, r: 3, colour: "#6b6b6b", alpha: 1 };
    draw([first], t);
    const moved: Disc = { ...first, x: 100.43, y: 50.52 };
    const recoloured: Disc = { ...first, colour: "#d9d9d9" };
    const { shown } = draw([moved, recoloured], t);
    for (const [s, d] of [
      [shown[0], moved],
      [shown[1], recoloured],
    ] as const) {
      const e = expected(d, t);
      expect(Math.abs(s.x - e.x)).toBeLessThanOrEqual(1 / 8 + 1e-9);
      expect(Math.abs(s.y - e.y)).toBeLessThanOrEqual(1 / 8 + 1e-9);
      expect(s.colour).toBe(d.colour);
    }
  });
});
