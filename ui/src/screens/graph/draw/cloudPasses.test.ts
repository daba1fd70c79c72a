import type { CloudScene } from "../model";
import { drawDiscs, drawLinks, drawMemoryGlows, type CloudStyle } from "./cloudPasses";
import type { Ctx } from "./primitives";

// A context that records where glows, discs and links are placed, in the identity transform.
function recorder() {
  const drawn: string[] = [];
  const ctx = {
    getTransform: () => ({ a: 1, d: 1, e: 0, f: 0 }),
    save() {},
    restore() {},
    setTransform() {},
    beginPath() {},
    fill() {},
    stroke() {},
    drawImage: (_: unknown, x: number, y: number) => drawn.push(`glow ${Math.round(x)},${Math.round(y)}`),
    moveTo() {},
    arc: (x: number, y: number) => drawn.push(`disc ${x},${y}`),
    quadraticCurveTo: (_cx: number, _cy: number, x: number, y: number) => drawn.push(`link to ${x},${y}`),
  };
  return { ctx: ctx as unknown as Ctx, drawn };
}

// One memory at (100, y) with a glow of radius 10 and a disc of radius 2, linked to one at (x, y).
function scene(y: number, x = 100): CloudScene {
  const nodes = [
    { idx: 0, project: "p" },
    { idx: 1, project: "p" },
  ];
  return {
    nodes,
    edges: [{ source: nodes[0], target: nodes[1] }],
    px: Float64Array.of(100, x),
    py: Float64Array.of(y, y),
    glowR: Float64Array.of(10, 0),
    glowA: Float64Array.of(0.5, 0),
    discR: Float64Array.of(2, 0.1),
    discA: Float64Array.of(1, 0),
    discColour: Uint8Array.of(3, 3),
    lit: Uint8Array.of(1, 1),
    effectGlows: [],
    anyStrong: false,
    focus: false,
    K: 1,
    view: { scale: 1, tx: 0, ty: 0 },
  } as unknown as CloudScene;
}

const style = (rows?: CloudStyle["rows"]) =>
  ({ theme: "dark", pal: { edge: "#fff", hub: "#fff" }, sprite: {} as CanvasImageSource, rows }) as unknown as CloudStyle;

describe("cloud passes drawn in a band", () => {
  const band = { top: 200, bottom: 300 };
  it.each([
    ["wholly above the band", 150, []],
    ["reaching into its top by its glow only", 195, ["glow"]],
    ["reaching into its top by its disc", 199, ["glow", "disc"]],
    ["on its top row", 200, ["glow", "disc", "link"]],
    ["inside the band", 250, ["glow", "disc", "link"]],
    ["reaching into its bottom by its glow only", 305, ["glow"]],
    ["wholly below the band", 350, []],
  ] as [string, number, string[]][])("draws a memory %s only where it shows", (_, y, expected) => {
    const { ctx, drawn } = recorder();
    const s = scene(y);
    for (const pass of [drawMemoryGlows, drawDiscs, drawLinks]) pass(ctx, s, style(band));
    expect(drawn.map((d) => d.split(" ")[0])).toEqual(expected);
  });

  it("draws a link whose bend alone reaches into the band", () => {
    const { ctx, drawn } = recorder();
    // From (100, 190) to (300, 190) the curve bends 0.12 × 200 = 24 units down, to 202.
    drawLinks(ctx, scene(190, 300), style(band));
    expect(drawn).toEqual(["link to 300,190"]);
  });

  it("draws everything without a band", () => {
    const { ctx, drawn } = recorder();
    const s = scene(5000);
    for (const pass of [drawMemoryGlows, drawDiscs, drawLinks]) pass(ctx, s, style());
    expect(drawn.map((d) => d.split(" ")[0])).toEqual(["glow", "disc", "link"]);
  });
});
