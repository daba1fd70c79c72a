import { loadedModel, memory, reply } from "./fakes";
import { CloudSceneBuilder, type CloudFocus } from "./cloudScene";

async function loaded() {
  const graph = reply([memory("a", "p", 9), memory("b", "p", 2), memory("c", "q", 5)], [["a", "b"]]);
  const model = await loadedModel(graph, 3);
  model.reducedMotion = true;
  return model;
}

const noFocus: CloudFocus = { hovered: null, selectedProject: null, matches: new Set(), dragged: null };

describe("cloud scene", () => {
  it("records where each memory is drawn, for hit testing", async () => {
    const model = await loaded();
    const scene = new CloudSceneBuilder().build(model, noFocus, 5000, 800, 600);
    for (const node of model.graph.nodes) {
      expect([node.sx, node.sy]).toEqual([scene.px[node.idx], scene.py[node.idx]]);
      expect([node.sx, node.sy]).toEqual([node.x, node.y]);
    }
    expect([...scene.centres.keys()]).toEqual(["p", "q"]);
  });

  it("forgets births and highlights once their effect is over, and keeps them before", async () => {
    const model = await loaded();
    model.reducedMotion = false;
    model.live.birthTimes.set("a", 0);
    model.live.highlightTimes.set("b", 0);
    const scenes = new CloudSceneBuilder();
    const early = scenes.build(model, noFocus, 1000, 800, 600);
    expect(early.effectGlows).toHaveLength(2);
    expect(early.highlighted[model.graph.byId.get("b")!.idx]).toBe(1);
    scenes.build(model, noFocus, 5000, 800, 600);
    expect([model.live.birthTimes.size, model.live.highlightTimes.size]).toEqual([0, 0]);
  });

  it("lights the hovered memory and its links and dims the rest", async () => {
    const model = await loaded();
    const [a, b, c] = model.graph.nodes;
    const scene = new CloudSceneBuilder().build(model, { ...noFocus, hovered: a }, 5000, 800, 600);
    expect([scene.lit[a.idx], scene.lit[b.idx], scene.lit[c.idx]]).toEqual([1, 1, 0]);
    expect(scene.discColour[a.idx]).toBe(0);
    expect(scene.discA[c.idx]).toBeCloseTo(0.15, 9);
  });

  it("is calm only once the layout rests with no focus and no effect playing", async () => {
    const model = await loaded();
    const scenes = new CloudSceneBuilder();
    expect(scenes.build(model, noFocus, 5000, 800, 600).calm).toBe(false); // still warm
    model.graph.heat = 0.001;
    expect(scenes.build(model, noFocus, 5000, 800, 600).calm).toBe(true);
    const [a] = model.graph.nodes;
    expect(scenes.build(model, { ...noFocus, hovered: a }, 5000, 800, 600).calm).toBe(false);
    model.live.highlightTimes.set("a", 4000);
    expect(scenes.build(model, noFocus, 5000, 800, 600).calm).toBe(false);
  });
});
