import { memory, reply, seededRandom } from "./fakes";
import { createFrameStats, recordFrame } from "./frameStats";
import { buildGraph, createGraphState } from "./graphState";
import { followReducedMotion, readLayout, saveLayout } from "./preferences";
import { PulseSpawner, maxPulses } from "./pulses";

function graph() {
  const state = createGraphState();
  const data = reply(
    [memory("a", "p"), memory("b", "p"), memory("c", "q")],
    [["a", "b"], ["a", "c"]],
  );
  buildGraph(state, data, 1, false, { now: 0, random: seededRandom(), stage: null });
  return state;
}

describe("ambient pulses", () => {
  it.each([
    [0, false, 10],
    [40, false, 11], // 0.5 rounds up
    [2400, false, 40],
    [2400, true, 16],
  ])("allow at most %i slots → %s low power → %i", (slots, low, max) => {
    expect(maxPulses(slots, low)).toBe(max);
  });

  it("focuses on the hovered memory's links and spoke, else the project's spokes", () => {
    const { edges, nodes } = graph();
    const spawner = new PulseSpawner();
    expect(spawner.focusSlots(edges, nodes, { hovered: "c" })).toEqual([1, 4]);
    expect(spawner.focusSlots(edges, nodes, { selectedProject: "p" })).toEqual([2, 3]);
    // links within a project, then every spoke
    expect(spawner.focusSlots(edges, nodes, {})).toEqual([0, 2, 3, 4]);
  });

  it("adds one pulse when the draw is under the budget and drops ended ones", () => {
    const { edges, nodes } = graph();
    const spawner = new PulseSpawner();
    const draws = [0.4, 0.99, 0.5, 0.2]; // u, slot, duration, direction
    spawner.spawn(edges, nodes, { now: 0, random: () => draws.shift()!, lowPower: false });
    expect(spawner.pulses).toEqual([{ edge: 4, start: 0, dur: 1600, reverse: true }]);
    spawner.spawn(edges, nodes, { now: 1600, random: () => 0.6, lowPower: false });
    expect(spawner.pulses).toEqual([]);
  });

  it("adds two pulses a frame around a focus", () => {
    const { edges, nodes } = graph();
    const spawner = new PulseSpawner();
    spawner.spawn(edges, nodes, { now: 0, random: () => 0.3, lowPower: false, hovered: "a" });
    // focus slots [0, 1, 2]: links a-b, a-c and a's spoke
    expect(spawner.pulses.map((p) => p.edge)).toEqual([0, 0]);
  });
});

describe("low-power switch", () => {
  it("turns on above 40 ms on average and off only below 22 ms", () => {
    const stats = createFrameStats();
    let t = 0;
    const frames = (n: number, interval: number) => {
      for (let i = 0; i < n; i++) recordFrame(stats, (t += interval));
    };
    frames(30, 60);
    expect(stats.low).toBe(true);
    frames(10, 16);
    expect([stats.low, stats.avg > 22]).toEqual([true, true]);
    frames(60, 16);
    expect(stats.low).toBe(false);
  });

  it("counts a long pause as 200 ms at most", () => {
    const stats = createFrameStats();
    recordFrame(stats, 0);
    recordFrame(stats, 10000);
    expect(stats.avg).toBeCloseTo(0.95 * 16 + 0.05 * 200, 9);
  });
});

describe("stored layout", () => {
  it.each([
    ["wheel", "wheel"],
    ["cloud", "cloud"],
    ["grid", "cloud"],
    [null, "cloud"],
  ])("reads %s as %s", (stored, layout) => {
    expect(readLayout({ getItem: () => stored, setItem: () => {} })).toBe(layout);
  });

  it("ignores storage that throws", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(readLayout(broken)).toBe("cloud");
    expect(() => saveLayout(broken, "wheel")).not.toThrow();
  });

  it("saves under vorlo_graph_layout", () => {
    const store = new Map<string, string>();
    saveLayout({ getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) }, "wheel");
    expect([...store]).toEqual([["vorlo_graph_layout", "wheel"]]);
  });
});

describe("reduced motion", () => {
  it("follows the media query until stopped", () => {
    const listeners = new Set<(e: MediaQueryListEvent) => void>();
    const query = {
      matches: true,
      addEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.add(l),
      removeEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.delete(l),
    } as unknown as MediaQueryList;
    const seen: boolean[] = [];
    const stop = followReducedMotion(() => query, (r) => seen.push(r));
    listeners.forEach((l) => l({ matches: false } as MediaQueryListEvent));
    stop();
    expect([seen, listeners.size]).toEqual([[true, false], 0]);
  });
});
