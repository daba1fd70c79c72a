import { loadedModel, memory, reply } from "../model/fakes";
import { CloudSceneBuilder, type CloudFocus, type CloudScene, type GraphModel } from "../model";
import { CloudPainter, type CloudStyle } from "./cloud";
import { graphPalette } from "./palette";
import type { Ctx } from "./primitives";
import { readGraph, readScene, wireFrame, wireGraph } from "./sceneWire";

/** A 2D context that writes down every call and setting, with the transform the passes read. */
function recordingContext(log: string[]): Ctx {
  const identity = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
  let m = { ...identity };
  const stack: (typeof m)[] = [];
  const values = new Map<PropertyKey, unknown>();
  const word = (v: unknown) => (typeof v === "object" && v !== null ? "<object>" : String(v));
  const own: Record<string, (...a: number[]) => unknown> = {
    save: () => stack.push({ ...m }),
    restore: () => (m = stack.pop() ?? { ...identity }),
    setTransform: (a, b, c, d, e, f) => (m = { a, b, c, d, e, f }),
    transform: (a, b, c, d, e, f) =>
      (m = { a: m.a * a + m.c * b, b: m.b * a + m.d * b, c: m.a * c + m.c * d, d: m.b * c + m.d * d, e: m.a * e + m.c * f + m.e, f: m.b * e + m.d * f + m.f }),
    translate: (x, y) => own.transform(1, 0, 0, 1, x, y),
    scale: (x, y) => own.transform(x, 0, 0, y, 0, 0),
    getTransform: () => ({ ...m }),
    measureText: (text) => ({ width: String(text).length * 6 }),
    createRadialGradient: () => ({ addColorStop: () => {} }),
  };
  return new Proxy({ canvas: { width: 800, height: 600 } } as unknown as Ctx, {
    get(target, key) {
      if (key === "canvas") return Reflect.get(target, key);
      if (values.has(key)) return values.get(key);
      return (...args: number[]) => {
        // Text widths are cached across frames: measuring draws nothing.
        if (key !== "measureText") log.push(`${String(key)}(${args.map(word).join(",")})`);
        return own[String(key)]?.(...args);
      };
    },
    set(_, key, value) {
      log.push(`${String(key)}=${word(value)}`);
      values.set(key, value);
      return true;
    },
  });
}

function drawn(scene: CloudScene, style: CloudStyle): string[] {
  const log: string[] = [];
  new CloudPainter().draw(recordingContext(log), scene, style, [{ x: 3, y: 4, size: 1.2, base: 0.4 }]);
  return log;
}

async function loaded() {
  const nodes = ["a", "b", "c", "d", "e", "f"].map((id, i) => memory(id, i < 3 ? "p" : i < 5 ? "q" : "", 1 + i));
  return loadedModel(reply(nodes, [["a", "b"], ["b", "c"], ["c", "d"], ["d", "e"]]), 5);
}

const style: CloudStyle = {
  theme: "dark",
  pal: graphPalette.dark,
  font: "sans-serif",
  lang: "en",
  labelsOn: true,
  severalThemes: true,
  sprite: {} as CanvasImageSource,
};
const noFocus: CloudFocus = { hovered: null, selectedProject: null, matches: new Set(), dragged: null };

describe("a scene sent to the drawing thread", () => {
  beforeEach(() => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  });

  const cases: [string, (model: GraphModel) => CloudFocus][] = [
    ["no focus", () => noFocus],
    ["a hovered memory with its links", (m) => ({ ...noFocus, hovered: m.graph.nodes[1] })],
    ["a selected project", () => ({ ...noFocus, selectedProject: "q" })],
    ["search matches", () => ({ ...noFocus, matches: new Set(["c", "f"]) })],
  ];
  it.each(cases)("draws exactly as the page's own scene: %s", async (_, focus) => {
    const model = await loaded();
    model.live.recallEvents.push({ t0: 4000, ids: ["a", "d", "e"], kind: "recall" });
    model.live.highlightTimes.set("e", 4500);
    const scenes = new CloudSceneBuilder();
    const kinds = new Set<string>();
    // Through the recall animation: comets to the hubs and memories, links, then back to the core.
    for (const t of [1000, 3000, 4600, 5800, 7000]) {
      const scene = scenes.build(model, focus(model), t, 800, 600);
      for (const piece of scene.recall) kinds.add(piece.kind);
      const there = readScene(wireFrame(scene).frame, readGraph(wireGraph(scene.nodes, scene.edges)));
      const expected = drawn(scene, style);
      expect(expected.length).toBeGreaterThan(100);
      expect(drawn(there, style)).toEqual(expected);
    }
    expect([...kinds].sort()).toEqual(["coreToHub", "hubToMemory", "link", "memoryToCore"]);
  });

  it("carries copies, so the page's next frame cannot change a frame still in flight", async () => {
    const model = await loaded();
    const scenes = new CloudSceneBuilder();
    const scene = scenes.build(model, noFocus, 2000, 800, 600);
    const { frame, transfer } = wireFrame(scene);
    const sent = [...frame.px];
    structuredClone(frame, { transfer });
    expect(scene.px.length).toBeGreaterThanOrEqual(6);
    scenes.build(model, noFocus, 2500, 800, 600);
    expect(scene.px[0]).not.toBe(sent[0]);
    expect(frame.px.length).toBe(0); // handed over
    expect(transfer).toHaveLength(9);
  });
});
