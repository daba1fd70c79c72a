import { spacedText, type Ctx } from "./primitives";
import { drawSpacedImage } from "./spacedTextImages";

interface Letter {
  text: string;
  x: number;
  y: number;
  colour: string;
}

type M = { a: number; e: number; f: number };

/** A context that records each letter drawn, in device pixels of the stage; letters are 7 pixels wide. */
function recorder(letters: Letter[], start: M, onImage?: (image: unknown, x: number, y: number, m: M) => void): Ctx {
  const state: Record<string, unknown> = { fillStyle: "#000000", font: "15px x", textAlign: "left" };
  let m = { ...start };
  const calls: Record<string, (...a: never[]) => unknown> = {
    getTransform: () => ({ a: m.a, b: 0, c: 0, d: m.a, e: m.e, f: m.f }),
    setTransform: (a: number | M, _b?: number, _c?: number, _d?: number, e?: number, f?: number) =>
      (m = typeof a === "number" ? { a, e: e!, f: f! } : { a: a.a, e: a.e, f: a.f }),
    measureText: (text: string) => ({ width: 7 * [...text].length }),
    fillText: (text: string, x: number, y: number) =>
      letters.push({ text, x: m.a * x + m.e, y: m.a * y + m.f, colour: String(state.fillStyle) }),
    drawImage: (image: unknown, x: number, y: number) => onImage?.(image, x, y, m),
  };
  return new Proxy({} as Ctx, {
    get: (_, key) => (key in state ? state[String(key)] : (calls[String(key)] ?? (() => {}))),
    set: (_, key, value) => ((state[String(key)] = value), true),
  });
}

describe("spaced texts copied from images", () => {
  const inImages = new Map<unknown, Letter[]>();
  beforeEach(() => {
    inImages.clear();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
      const letters: Letter[] = [];
      inImages.set(this, letters);
      return recorder(letters, { a: 1, e: 0, f: 0 }) as unknown as RenderingContext;
    } as never);
  });
  afterEach(() => vi.restoreAllMocks());

  /** The letters the stage ends up showing: those of each image copied, moved to where it went. */
  function shown(draw: (ctx: Ctx) => void, m: M): Letter[] {
    const letters: Letter[] = [];
    const ctx = recorder(letters, m, (image, x, y, at) => {
      for (const l of inImages.get(image) ?? []) letters.push({ ...l, x: at.a * (x + l.x) + at.e, y: at.a * (y + l.y) + at.f });
    });
    ctx.fillStyle = "#d9d9d6";
    draw(ctx);
    expect(ctx.getTransform()).toMatchObject({ a: m.a, e: m.e, f: m.f });
    return letters;
  }

  it.each([
    ["at a ratio of 1", { a: 1, e: 0, f: 0 }, 100.3, 40.77],
    ["on a double-density screen", { a: 2, e: 0, f: 0 }, 13.61, 200.1],
    ["at a fractional ratio", { a: 1.25, e: 0, f: 0 }, -3.9, 7.45],
  ])("puts every letter within an eighth of a pixel of where it is drawn directly, in its colour, %s", (_, m, x, y) => {
    const text = "BUSINESS / SITES";
    const width = 7 * text.length + 3 * (text.length - 1);
    const direct = shown((ctx) => spacedText(ctx, text, x, y, 3, "left", "500 15px x"), m);
    // Twice: the second copy comes from the kept image.
    for (let round = 0; round < 2; round++) {
      const copied = shown((ctx) => drawSpacedImage(ctx, text, x, y, 3, "500 15px x", width), m);
      expect(copied.map((l) => l.text)).toEqual(direct.map((l) => l.text));
      copied.forEach((l, i) => {
        expect(Math.abs(l.x - direct[i].x)).toBeLessThanOrEqual(1 / 8 + 1e-9);
        expect(Math.abs(l.y - direct[i].y)).toBeLessThanOrEqual(1 / 8 + 1e-9);
        expect(l.colour).toBe("#d9d9d6");
      });
    }
  });

  it("draws a text that moved at its new place on the next frame", () => {
    const m = { a: 1, e: 0, f: 0 };
    const first = shown((ctx) => drawSpacedImage(ctx, "SANTE", 50, 60, 3, "500 15px x", 47), m);
    const moved = shown((ctx) => drawSpacedImage(ctx, "SANTE", 50.5, 71, 3, "500 15px x", 47), m);
    expect(moved[0].x - first[0].x).toBeCloseTo(0.5, 5);
    expect(moved[0].y - first[0].y).toBeCloseTo(11, 5);
  });
});
