import { ApiError } from "../../../api/client";
import { FakeEngine, ManualTime, flush, memory, reply, seededRandom } from "./fakes";
import { TotalWatch } from "../../../api/totalWatch";
import { GraphModel } from "./graphModel";
import { readTotal } from "./polls";
import { RECALL_TIMING, coreFlare, createLiveState, liveNotices, recallPieces } from "./live";
import type { GraphReply } from "./types";

function setup(graph: GraphReply = reply([memory("a", "linux", 5), memory("b", "linux", 5)]), shared = false) {
  const time = new ManualTime();
  const engine = new FakeEngine()
    .on("/memory/graph", () => graph)
    .on("/memory/stats", () => ({ total: graph.nodes.length }))
    .on("/graph/activity", () => ({ events: [], last: "c0" }));
  let visible = true;
  const totals = shared
    ? new TotalWatch({ read: () => readTotal(engine.request), scheduler: time.scheduler, isVisible: () => visible })
    : null;
  const model = new GraphModel(
    {
      request: engine.request,
      totals,
      clock: time.clock,
      random: seededRandom(7),
      scheduler: time.scheduler,
      isVisible: () => visible,
      storage: null,
      stageSize: () => ({ w: 800, h: 600 }),
    },
    "",
    "fr",
  );
  return { time, engine, model, totals, hide: (v: boolean) => (visible = !v) };
}

describe("activity poll", () => {
  it("lets the first reply only set the cursor, then plays each later event", async () => {
    const { time, engine, model } = setup();
    const events = [{ ids: ["a", "b"], kind: "recall" }];
    engine.on("/graph/activity", () => ({ events, last: "2026-12-15T20:00:00+01:00" }));
    await model.open();
    await flush();
    expect(model.live.recallEvents).toEqual([]);

    engine.on("/graph/activity", () => ({
      events: [...events, { ids: ["b"], kind: "store" }],
      last: "c2",
    }));
    await time.advance(1200);
    expect(engine.calls.filter((c) => c.startsWith("/graph/activity"))).toEqual([
      "/graph/activity",
      "/graph/activity?after=2026-12-15T20:00:00+01:00",
    ]);
    const t = 1200;
    const { versSouvenir, duree } = RECALL_TIMING;
    expect(model.live.recallEvents).toEqual([
      { t0: t, ids: ["a", "b"], kind: "recall" },
      { t0: t, ids: ["b"], kind: "store" },
    ]);
    expect(model.live.highlightTimes.get("a")).toBe(t + versSouvenir + duree);
    // "b" is the second memory of the first event, then the first of the second one
    expect(model.live.highlightTimes.get("b")).toBe(t + versSouvenir + duree);
    expect(model.live.activityNotice).toEqual({ kind: "store", count: 1 });

    engine.on("/graph/activity", () => ({ events: [], last: "c3" }));
    await time.advance(4000);
    expect(model.live.activityNotice).toBeNull();
    model.close();
  });

  it("treats the reply after one without `last` as a first reply again", async () => {
    const { time, engine, model } = setup();
    engine.on("/graph/activity", () => ({ events: [] }));
    await model.open();
    engine.on("/graph/activity", () => ({ events: [{ ids: ["a"], kind: "recall" }], last: "c1" }));
    await time.advance(1200);
    expect(engine.calls.filter((c) => c.startsWith("/graph/activity"))).toEqual([
      "/graph/activity",
      "/graph/activity",
    ]);
    expect(model.live.recallEvents).toEqual([]);
    model.close();
  });

  it("waits 15 s after a failure and sends nothing while the page is hidden", async () => {
    const { time, engine, model, hide } = setup();
    engine.on("/graph/activity", () => {
      throw new TypeError("Failed to fetch");
    });
    await model.open();
    await time.advance(14000);
    expect(engine.count("/graph/activity")).toBe(1);
    await time.advance(1000);
    expect(engine.count("/graph/activity")).toBe(2);
    hide(true);
    await time.advance(60000);
    expect(engine.count("/graph/activity")).toBe(2);
    model.close();
  });
});

describe("total poll and merge", () => {
  it("merges a new memory next to its project's mean and counts it in the +N notice", async () => {
    const { time, engine, model } = setup();
    await model.open();
    await time.advance(4000); // first total recorded
    const [a, b] = model.graph.nodes;
    Object.assign(a, { x: 100, y: 200 });
    Object.assign(b, { x: 300, y: 400 });
    engine
      .on("/memory/stats", () => ({ total: 4 }))
      .on("/memory/graph", () =>
        reply([memory("a", "linux", 5), memory("b", "linux", 5), memory("c", "linux", 5), memory("d", "gym", 1)]),
      );
    await time.advance(4000);
    const c = model.graph.byId.get("c")!;
    expect(Math.abs(c.x - 200)).toBeLessThanOrEqual(3);
    expect(Math.abs(c.y - 300)).toBeLessThanOrEqual(3);
    expect([model.graph.byId.get("a")!.x, model.graph.byId.get("a")!.y]).toEqual([100, 200]);
    expect(model.live.plusCount).toBe(2);
    expect(model.live.birthTimes.get("c")).toBe(8000);
    await time.advance(3000);
    expect(model.live.plusCount).toBe(0);
    model.close();
  });

  it("keeps the total after a failed merge so that the next cycle merges it", async () => {
    const { time, engine, model } = setup();
    await model.open();
    await time.advance(4000);
    engine.on("/memory/stats", () => ({ total: 3 })).on("/memory/graph", () => {
      throw new TypeError("Failed to fetch");
    });
    await time.advance(4000);
    expect(model.shownCount).toBe(2);
    engine.on("/memory/graph", () => reply([memory("a", "linux"), memory("b", "linux"), memory("c", "linux")]));
    await time.advance(30000);
    expect(model.shownCount).toBe(3);
    model.close();
  });

  it("ignores a merge reply for a project that is no longer active", async () => {
    const { engine, model } = setup();
    await model.open();
    let answer: (r: GraphReply) => void = () => {};
    engine.on("/memory/graph", () => new Promise<GraphReply>((resolve) => (answer = resolve)));
    const merged = model.refreshGraph();
    model.activeProject = "other";
    answer(reply([memory("z", "linux", 5)]));
    expect(await merged).toBe(true);
    expect(model.graph.nodes.map((n) => n.id)).toEqual(["a", "b"]);
    expect(model.live.plusCount).toBe(0);
    model.close();
  });

  const stored = reply([memory("a", "linux", 5), memory("b", "linux", 5), memory("c", "linux", 5)]);
  it.each([
    ["just after opening", async () => {}],
    ["just after a density change", async (model: GraphModel, time: ManualTime) => {
      await time.advance(4000);
      model.setDensity(2);
    }],
    ["just after a project change", async (model: GraphModel) => {
      await model.setActiveProject("linux");
    }],
  ])("merges a memory stored %s, against the total of the loaded graph", async (_case, before) => {
    const { time, engine, model } = setup();
    await model.open();
    await before(model, time);
    engine.on("/memory/stats", () => ({ total: 3 })).on("/memory/graph", () => stored);
    await time.advance(4000);
    expect(model.graph.byId.has("c")).toBe(true);
    expect(model.live.plusCount).toBe(1);
    model.close();
  });

  it("follows the frame's watch of the total: one read a cycle, the graph merged and the frame told", async () => {
    const { time, engine, model, totals } = setup(undefined, true);
    totals!.start();
    const frame = vi.fn();
    totals!.follow(2, frame);
    await model.open();
    engine.on("/memory/stats", () => ({ total: 3 })).on("/memory/graph", () => stored);
    const before = engine.count("/memory/stats");
    await time.advance(4000);
    expect(engine.count("/memory/stats") - before).toBe(1);
    expect(model.graph.byId.has("c")).toBe(true);
    expect(frame).toHaveBeenCalledWith(3);
    model.close();
    await time.advance(4000);
    expect(engine.count("/memory/graph")).toBe(2);
    expect(frame).toHaveBeenCalledTimes(1);
    totals!.stop();
  });

  it("only records the total when it could not be read with the graph", async () => {
    const { time, engine, model } = setup();
    engine.on("/memory/stats", () => {
      throw new TypeError("Failed to fetch");
    });
    await model.open();
    engine.on("/memory/stats", () => ({ total: 3 })).on("/memory/graph", () => stored);
    await time.advance(4000);
    expect(engine.count("/memory/graph")).toBe(1);
    await time.advance(4000);
    expect(engine.count("/memory/graph")).toBe(1);
    model.close();
  });
});

describe("live notices", () => {
  const store = { kind: "store", count: 1 };
  it.each([
    ["nothing", null, 0, []],
    ["an activity alone", store, 0, [{ kind: "activity", notice: store }]],
    ["a merge alone", null, 2, [{ kind: "plus", count: 2 }]],
    ["the merge of an assistant's store while its notice is up", store, 1, [
      { kind: "activity", notice: store },
      { kind: "plus", count: 1 },
    ]],
  ])("shows %s", (_case, activityNotice, plusCount, expected) => {
    expect(liveNotices({ ...createLiveState(), activityNotice, plusCount })).toEqual(expected);
  });
});

describe("loadGraph", () => {
  it.each([
    ["an engine error", new ApiError(500, "base verrouillée"), "base verrouillée"],
    ["a network failure", new TypeError("Failed to fetch"), "Erreur de chargement du graphe"],
  ])("shows %s as its text and keeps the previous data", async (_, error, text) => {
    const { engine, model } = setup();
    await model.open();
    engine.on("/memory/graph", () => {
      throw error;
    });
    await model.loadGraph();
    expect([model.error, model.loading, model.shownCount]).toEqual([text, false, 2]);
    model.close();
  });

  it("asks for 1,000 memories of the active project and resets the view", async () => {
    const { engine, model } = setup();
    model.view = { scale: 3, tx: 5, ty: 5 };
    model.graph.heat = 0.1;
    await model.setActiveProject("Budget Maison");
    expect(engine.calls).toContain("/memory/graph?limit=1000&project=Budget+Maison");
    expect([model.view, model.fitPending, model.graph.heat]).toEqual([{ scale: 1, tx: 0, ty: 0 }, true, 1]);
  });

  it("is not empty when only the density hides every memory", async () => {
    const { model } = setup();
    await model.open();
    model.setDensity(10);
    expect([model.shownCount, model.empty]).toEqual([0, false]);
    model.close();
  });
});

describe("recall timeline", () => {
  it("runs comets for the shown memories only and flares the core at the start", async () => {
    const { model } = setup(reply([memory("a", "linux"), memory("b", "gym"), memory("c", "")]));
    await model.open();
    const event = { t0: 0, ids: ["a", "gone", "b", "c"], kind: "recall" };
    const pieces = recallPieces(event, 1000, model.graph.byId);
    expect(pieces.filter((p) => p.kind === "coreToHub").map((p) => p.project)).toEqual(["linux", "gym"]);
    expect(pieces.filter((p) => p.kind === "hubToMemory").map((p) => p.progress)).toEqual([
      (1000 - 520) / 520,
      (1000 - 520 - 110) / 520,
    ]);
    expect(pieces.filter((p) => p.kind === "memoryToCore")).toHaveLength(3);
    expect(coreFlare([event], 0)).toBe(1);
    expect(coreFlare([event], 1000)).toBe(0);
    model.close();
  });
});

describe("layout switch", () => {
  it("opens in the stored layout, saves a switch and warms the cloud", async () => {
    const store = new Map([["vorlo_graph_layout", "wheel"]]);
    const engine = new FakeEngine().on("/memory/graph", () => reply([memory("a", "linux")]));
    const time = new ManualTime();
    const model = new GraphModel({
      request: engine.request,
      scheduler: time.scheduler,
      clock: time.clock,
      isVisible: () => false,
      storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) },
    });
    await model.open();
    expect(model.layout).toBe("wheel");
    model.graph.heat = 0.1;
    model.setLayout("cloud");
    expect([store.get("vorlo_graph_layout"), model.graph.heat]).toEqual(["cloud", 0.6]);
    model.close();
  });
});
