import { loadedModel, memory, reply } from "../model/fakes";
import { CloudSceneBuilder, type CloudScene } from "../model";
import { CloudPainter, type CloudStyle } from "./cloud";
import { graphPalette } from "./palette";
import type { Ctx } from "./primitives";

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A context that records where each text is drawn on the stage: 6 pixels a character, as high as its font. */
function textRecorder(texts: (Box & { text: string })[]): Ctx {
  let m = { a: 1, d: 1, e: 0, f: 0 };
  const stack: (typeof m)[] = [];
  const state: Record<string, unknown> = {
    font: "11px x",
    textAlign: "left",
    textBaseline: "alphabetic",
    canvas: { width: 420, height: 700 },
  };
  const size = () => Number(/(\d+(?:\.\d+)?)px/.exec(String(state.font))?.[1] ?? 11);
  const calls: Record<string, (...a: never[]) => unknown> = {
    save: () => stack.push({ ...m }),
    restore: () => (m = stack.pop() ?? m),
    setTransform: (a: number, _b: number, _c: number, d: number, e: number, f: number) => (m = { a, d, e, f }),
    transform: (a: number, _b: number, _c: number, d: number, e: number, f: number) =>
      (m = { a: m.a * a, d: m.d * d, e: m.e + m.a * e, f: m.f + m.d * f }),
    getTransform: () => ({ a: m.a, b: 0, c: 0, d: m.d, e: m.e, f: m.f }),
    translate: (x: number, y: number) => (m = { ...m, e: m.e + m.a * x, f: m.f + m.d * y }),
    scale: (x: number, y: number) => (m = { ...m, a: m.a * x, d: m.d * y }),
    measureText: (text: string) => ({ width: [...text].length * 6 }),
    fillText: (text: string, x: number, y: number) => {
      const w = [...text].length * 6;
      const h = size();
      const left = state.textAlign === "center" ? x - w / 2 : state.textAlign === "right" ? x - w : x;
      const top = state.textBaseline === "middle" ? y - h / 2 : y - 0.8 * h;
      texts.push({ text, x: m.e + m.a * left, y: m.f + m.d * top, w: m.a * w, h: m.d * h });
    },
  };
  return new Proxy({} as Ctx, {
    get: (_, key) => (key in state ? state[String(key)] : (calls[String(key)] ?? (() => {}))),
    set: (_, key, value) => ((state[String(key)] = value), true),
  });
}

const overlap = (a: Box, b: Box) => a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;

/** The drawn texts, letters of one spaced name joined into one box. */
function drawnBoxes(texts: (Box & { text: string })[]): (Box & { text: string })[] {
  const boxes: (Box & { text: string })[] = [];
  for (const t of texts) {
    const last = boxes.at(-1);
    if (last && [...t.text].length === 1 && last.y === t.y && Math.abs(t.x - (last.x + last.w)) <= 3.5) {
      last.w = t.x + t.w - last.x;
      last.text += t.text;
    } else boxes.push({ ...t });
  }
  return boxes;
}

const style: CloudStyle = {
  theme: "dark",
  pal: graphPalette.dark,
  font: "sans",
  lang: "en",
  labelsOn: true,
  severalThemes: true,
  sprite: {} as CanvasImageSource,
};

/** Two clusters of two themes, with a theme name set right over a project's name and the legend over another. */
async function crowdedScene(): Promise<{ scene: CloudScene; legend: Box }> {
  const nodes = [
    ...Array.from({ length: 6 }, (_, i) => memory(`k${i}`, "migration-kubernetes-production-cluster", 5)),
    ...Array.from({ length: 6 }, (_, i) => memory(`g${i}`, "gym", 5)),
    ...Array.from({ length: 6 }, (_, i) => memory(`b${i}`, "budget maison", 5)),
  ];
  const model = await loadedModel(reply(nodes), 4);
  model.reducedMotion = true;
  const legend = { x: 0, y: 0, w: 0, h: 0 };
  const focus = { hovered: null, selectedProject: null, matches: new Set<string>(), dragged: null, legend };
  const scene = new CloudSceneBuilder().build(model, focus, 5000, 420, 700);
  const [first, second] = scene.hubs;
  const { scale, tx, ty } = scene.view;
  // The first theme's name where the first project's name is drawn.
  scene.themeTops[0] = { ...scene.themeTops[0], x: first.x, y: first.y + first.size + (13 + 22 + 3) / scale };
  // The legend over the second project's name.
  const x = second.x * scale + tx;
  const y = (second.y + second.size) * scale + ty + 13;
  Object.assign(legend, { x: x - 40, y: y - 20, w: 80, h: 40 });
  scene.legend = legend;
  return { scene, legend };
}

describe("the cloud's texts", () => {
  it("never overlap one another, theme names included, nor the open legend", async () => {
    const { scene, legend } = await crowdedScene();
    const texts: (Box & { text: string })[] = [];
    new CloudPainter().draw(textRecorder(texts), scene, style, []);
    const boxes = drawnBoxes(texts);
    expect(boxes.map((b) => b.text)).toContain("migration-kubernetes-produc…");
    const pairs = boxes.flatMap((a, i) => boxes.slice(i + 1).filter((b) => overlap(a, b)).map((b) => `${a.text} / ${b.text}`));
    expect(pairs).toEqual([]);
    expect(boxes.filter((b) => overlap(b, legend)).map((b) => b.text)).toEqual([]);
  });
});

describe("the cloud's labels from one frame to the next", () => {
  it("draws a label whose memory moved and whose text changed at its new place, with its new text", async () => {
    const nodes = [memory("a", "p", 5), memory("b", "p", 5), memory("c", "q", 5)];
    const model = await loadedModel(reply(nodes), 4);
    model.reducedMotion = true;
    const hovered = model.graph.byId.get("a")!;
    const focus = { hovered, selectedProject: null, matches: new Set<string>(), dragged: null };
    const scene = new CloudSceneBuilder().build(model, focus, 5000, 800, 600);
    const painter = new CloudPainter();
    const drawn = () => {
      const texts: (Box & { text: string })[] = [];
      painter.draw(textRecorder(texts), scene, style, []);
      return texts.filter((t) => t.text.startsWith("memory a") || t.text.startsWith("moved"));
    };
    const at = (i: number) => ({ x: scene.px[i] * scene.view.scale + scene.view.tx, y: scene.py[i] * scene.view.scale + scene.view.ty });
    const i = hovered.idx;
    // Away from its hub, whose square no label covers.
    scene.px[i] = scene.centres.get("p")!.x - 150;
    scene.py[i] = scene.centres.get("p")!.y - 120;
    const near = (box: Box, p: { x: number; y: number }) =>
      Math.abs(box.y + box.h / 2 - p.y) < 40 && box.x < p.x + 40 && box.x + box.w > p.x - 40;

    const [first] = drawn();
    expect(first.text).toBe("memory a");
    expect(near(first, at(i))).toBe(true);

    const before = at(i);
    scene.px[i] += 80 / scene.view.scale;
    scene.py[i] += 60 / scene.view.scale;
    scene.nodes[i].label = "moved and renamed";
    const [second] = drawn();
    expect(second.text).toBe("moved and renamed");
    expect(near(second, at(i))).toBe(true);
    expect(near(second, before)).toBe(false);
  });
});
