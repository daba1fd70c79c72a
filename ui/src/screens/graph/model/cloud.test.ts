import { memory, reply, seededRandom } from "./fakes";
import { forceTick, heatAfter, shouldTick } from "./force";
import { buildGraph, createGraphState, jitterSpan, type GraphState } from "./graphState";
import { computePlacement, projectAnchor } from "./placement";
import type { GraphNode } from "./types";

const W = 1000;
const H = 600;

function anchors(projects: string[]) {
  const placement = computePlacement(projects.map((p, i) => memory(String(i), p)));
  return (p: string) => projectAnchor(placement, p, W, H);
}

describe("projectAnchor", () => {
  it("puts the only project of the only theme at the centre", () => {
    const at = anchors(["linux"]);
    expect(at("linux")).toEqual({ x: 500, y: 300 });
  });

  it("sets one theme's projects on a small circle around the centre, in code-unit order", () => {
    const at = anchors(["rust", "linux", "Zsh-config"]);
    // "Zsh-config" < "linux" < "rust" by code unit; radius 600 × (0.05 + 0.016 × 3)
    const rho = 600 * 0.098;
    const expected = [0, 1, 2].map((wi) => ({
      x: 500 + rho * Math.cos((2 * Math.PI * wi) / 3),
      y: 300 + rho * Math.sin((2 * Math.PI * wi) / 3),
    }));
    ["Zsh-config", "linux", "rust"].forEach((p, i) => {
      expect(at(p).x).toBeCloseTo(expected[i].x, 6);
      expect(at(p).y).toBeCloseTo(expected[i].y, 6);
    });
  });

  it("places themes on a ring from the top, clockwise, stretched by the aspect ratio", () => {
    const at = anchors(["linux", "gym", "budget"]); // info, sante, finance
    const R = 180;
    const stretch = W / H; // 1.67, under the cap of 1.7
    expect(at("gym").x).toBeCloseTo(500, 6);
    expect(at("gym").y).toBeCloseTo(300 - R, 6);
    expect(at("budget").x).toBeCloseTo(500 + R * stretch * Math.cos(Math.PI / 6), 6);
    expect(at("budget").y).toBeCloseTo(300 + R * Math.sin(Math.PI / 6), 6);
    expect(at("linux").x).toBeCloseTo(500 + R * stretch * Math.cos((5 * Math.PI) / 6), 6);
  });

  it("gives memories without a placed project the centre", () => {
    const at = anchors(["linux", "gym"]);
    expect(at("")).toEqual({ x: 500, y: 300 });
    expect(at("unknown")).toEqual({ x: 500, y: 300 });
  });
});

describe("buildGraph", () => {
  const data = reply(
    [
      memory("a", "linux", 8),
      memory("b", "linux", 2),
      memory("c", "gym"),
      memory("d", "", 9),
      memory("e", "gym", 6),
    ],
    [["a", "b"], ["a", "c"], ["c", "d"], ["c", "a"], ["x", "a"]],
  );
  const build = (state: GraphState, density: number, incremental = false, now = 0) =>
    buildGraph(state, data, density, incremental, { now, random: seededRandom(), stage: { w: W, h: H } });

  it("shows the memories at or above the density, with links whose ends are both shown", () => {
    const state = createGraphState();
    build(state, 3);
    expect(state.nodes.map((n) => [n.id, n.idx])).toEqual([["a", 0], ["c", 1], ["d", 2], ["e", 3]]);
    expect(state.edges.map((e) => e.source.id + e.target.id)).toEqual(["ac", "cd", "ca"]);
    expect(Object.fromEntries(state.nodes.map((n) => [n.id, n.deg]))).toEqual({ a: 1, c: 2, d: 1, e: 0 });
    expect(state.legend).toEqual([{ name: "gym", count: 2 }, { name: "linux", count: 1 }]);
  });

  it("places new memories near their anchor and keeps saved positions", () => {
    const state = createGraphState();
    state.saved.set("c", { x: 7, y: 8 });
    build(state, 1);
    const placement = computePlacement(data.nodes);
    state.nodes.forEach((n: GraphNode) => {
      if (n.id === "c") return expect([n.x, n.y]).toEqual([7, 8]);
      const anchor = projectAnchor(placement, n.project, W, H);
      const half = jitterSpan(n.idx) / 2;
      expect(Math.abs(n.x - anchor.x)).toBeLessThanOrEqual(half);
      expect(Math.abs(n.y - anchor.y)).toBeLessThanOrEqual(half);
    });
  });

  it("replays the entry only on a full build and keeps the heat at least 0.7", () => {
    const state = createGraphState();
    state.heat = 0.1;
    build(state, 1, false, 100);
    expect([state.entryStart, state.heat]).toEqual([100, 0.7]);
    state.heat = 0.9;
    build(state, 1, true, 200);
    expect([state.entryStart, state.heat]).toEqual([100, 0.9]);
  });
});

function cloud(nodes: [string, string, number, number][]): GraphState {
  const state = createGraphState();
  buildGraph(state, reply(nodes.map(([id, p]) => memory(id, p))), 1, false, {
    now: 0,
    random: seededRandom(),
    stage: { w: 800, h: 600 },
  });
  state.nodes.forEach((n, i) => {
    n.x = nodes[i][2];
    n.y = nodes[i][3];
  });
  return state;
}

describe("forceTick", () => {
  const spread: [string, [string, string, number, number][]][] = [
    ["", []],
    [", also when a far memory spreads the grid", [["far", "", 9e6, -9e6]]],
  ];
  it.each(spread)("pushes two memories at the same point apart in a random direction%s", (_, more) => {
    const state = cloud([["a", "linux", 400, 300], ["b", "linux", 400, 300], ...more]);
    const values = [0.9, 0.2]; // direction (0.4, -0.3)
    forceTick(state, { W: 800, H: 600, random: () => values.shift()! });
    const [a, b] = state.nodes;
    // the push is far above the speed cap, so each moves 30 units along that direction
    expect(a.x).toBeCloseTo(424, 6);
    expect(a.y).toBeCloseTo(282, 6);
    expect(b.x).toBeCloseTo(376, 6);
    expect(b.y).toBeCloseTo(318, 6);
  });

  it.each([
    ["the same project", "linux", "linux", 0.9],
    ["the same theme", "linux", "rust", 1.25],
    ["different themes", "linux", "gym", 2.1],
  ])("repels memories of %s with strength %f", (_, p, q, k) => {
    const state = cloud([["a", p, 375, 300], ["b", q, 425, 300]]);
    state.placement = { themes: [], projects: new Map() }; // every anchor at the centre
    forceTick(state, { W: 800, H: 600, random: Math.random });
    // anchor 25 × 0.13, centre 25 × 0.003, repulsion 800 / 50² × k, then damping
    expect(state.nodes[0].vx).toBeCloseTo(0.84 * (25 * 0.133 - (800 / 2500) * k), 9);
  });

  // a's velocity after one tick, both anchors at the centre (cx, cy): the pulls, the push away
  // from b when they are within 160 units, then damping.
  const expectedVx = (a: [number, number], b: [number, number], cx: number, k: number) => {
    const d = Math.hypot(a[0] - b[0], a[1] - b[1]);
    const push = d <= 160 ? ((800 / d ** 2) * k * (a[0] - b[0])) / d : 0;
    return 0.84 * ((cx - a[0]) * 0.133 + push);
  };

  it.each([
    ["in the next cell", [100, 100], [150, 100]],
    ["two cells across, just inside the cut-off", [81, 100], [240, 100]],
    ["two cells across, just beyond it", [79, 100], [240, 100]],
    ["two cells across diagonally, inside", [79, 79], [191, 191]],
    ["two cells across diagonally, beyond", [1, 1], [159, 159]],
    ["listed after its neighbour", [240, 100], [81, 100]],
  ] as [string, [number, number], [number, number]][])("pushes a memory %s as its distance says", (_, a, b) => {
    const state = cloud([["a", "linux", ...a], ["b", "linux", ...b]]);
    state.placement = { themes: [], projects: new Map() };
    forceTick(state, { W: 400, H: 2 * a[1], random: Math.random });
    expect(state.nodes[0].vx).toBeCloseTo(expectedVx(a, b, 200, 0.9), 9);
  });

  it("repels by the memories' projects of this tick, after one has changed", () => {
    const state = cloud([["a", "linux", 375, 300], ["b", "linux", 425, 300]]);
    state.placement = { themes: [], projects: new Map() };
    forceTick(state, { W: 800, H: 600, random: Math.random });
    for (const n of state.nodes) Object.assign(n, { vx: 0, vy: 0, x: n.id === "a" ? 375 : 425, y: 300 });
    Object.assign(state.nodes[1], { project: "gym", theme: "sante" });
    state.heat = 1;
    forceTick(state, { W: 800, H: 600, random: Math.random });
    expect(state.nodes[0].vx).toBeCloseTo(expectedVx([375, 300], [425, 300], 400, 2.1), 9);
  });

  it("ignores pairs beyond 160 units and holds the dragged memory", () => {
    const state = cloud([["a", "", 100, 300], ["b", "", 261, 300]]);
    forceTick(state, { W: 200, H: 600, random: Math.random, dragged: state.nodes[1] });
    expect(state.nodes[0].vx).toBeCloseTo(0, 9); // at the centre: no pull, no push
    expect([state.nodes[1].x, state.nodes[1].vx]).toEqual([261, 0]);
  });

  it("pulls linked memories of one project together, not across projects", () => {
    const state = createGraphState();
    const data = reply([memory("a", "p"), memory("b", "p"), memory("c", "q")], [["a", "b"], ["a", "c"]]);
    buildGraph(state, data, 1, false, { now: 0, random: seededRandom(), stage: null });
    state.placement = { themes: [], projects: new Map() };
    const [a, b, c] = state.nodes;
    Object.assign(a, { x: 300, y: 300 });
    Object.assign(b, { x: 500, y: 300 });
    Object.assign(c, { x: 400, y: 700 });
    forceTick(state, { W: 800, H: 600, random: Math.random });
    // spring (200 − 34) × 0.03 on a, anchor and centre pulls towards (400, 300)
    expect(a.vx).toBeCloseTo(0.84 * (166 * 0.03 + 100 * 0.133), 9);
    expect(c.vx).toBeCloseTo(0, 9);
  });

  it("cools from 1 to rest in 528 ticks, below 0.2 after 161", () => {
    const state = cloud([["a", "linux", 400, 300]]);
    state.heat = heatAfter(0.3, "fullLoad");
    let ticks = 0;
    let below = 0;
    while (shouldTick(state)) {
      forceTick(state, { W: 800, H: 600, random: Math.random });
      ticks++;
      if (!below && state.heat < 0.2) below = ticks;
    }
    expect([ticks, below]).toEqual([528, 161]);
  });
});

describe("heat events", () => {
  it.each([
    ["fullLoad", 0.2, 1],
    ["build", 0.2, 0.7],
    ["build", 0.9, 0.9],
    ["layoutSwitch", 0.2, 0.6],
    ["recenter", 0.9, 0.6],
    ["projectFilter", 0.1, 0.4],
    ["pressOrDrag", 0.1, 0.3],
    ["pressOrDrag", 0.5, 0.5],
  ] as const)("%s from %f gives %f", (event, from, to) => {
    expect(heatAfter(from, event)).toBe(to);
  });
});
