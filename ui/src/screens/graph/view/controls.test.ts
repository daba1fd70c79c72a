import { FakeEngine, ManualTime, memory, reply, seededRandom } from "../model/fakes";
import { GraphModel, type GraphReplyNode } from "../model";
import { GraphControls } from "./controls";
import { createGraphUi } from "./uiState";

const data = reply([
  { ...memory("m1", "linux", 9, ["wm"]), label: "Hyprland keys" },
  { ...memory("m2", "linux", 4, ["wm"]), label: "Waybar" },
  { ...memory("m3", "linux", 6, []), label: "Kernel" },
  { ...memory("m4", "gym", 6), label: "Squat" },
]);

async function wheelView() {
  const time = new ManualTime();
  const engine = new FakeEngine().on("/memory/graph", () => data).on("/graph/activity", () => ({ events: [], last: "0" }));
  const model = new GraphModel({
    request: engine.request,
    clock: time.clock,
    scheduler: time.scheduler,
    random: seededRandom(3),
    storage: null,
    matchMedia: undefined,
    isVisible: () => true,
    stageSize: () => ({ w: 800, h: 600 }),
  });
  await model.open();
  model.setLayout("wheel");
  const ui = createGraphUi();
  const opened: GraphReplyNode[] = [];
  const controls = new GraphControls(model, ui, {
    openDrawer: (n) => opened.push(n),
    closeDrawer: () => opened.push({ id: "closed", label: "" }),
    changed: () => {},
    size: () => ({ w: 800, h: 600 }),
  });
  const canvas = document.createElement("canvas");
  document.body.append(canvas);
  controls.attach(canvas);
  // Targets laid out on a line, 100 units apart, the centre at the origin: the client point of
  // a target is its world point since the canvas sits at (0, 0) under the identity view.
  const layTargets = () => {
    ui.wheelTargets = model.wheel.hubs.map((h, i) => ({
      kind: "hub" as const,
      hubKind: h.kind,
      x: 100 * (i + 1),
      y: 0,
      radius: 10,
      label: h.label,
      key: h.key,
      node: h.node,
    }));
    ui.wheelTargets.push({ kind: "center", x: 0, y: 0, radius: 14, key: "__center__" });
  };
  const tap = (key: string) => {
    layTargets();
    const t = ui.wheelTargets.find((x) => x.key === key)!;
    controls.press(t.x, t.y);
    controls.release();
  };
  const path = () => model.wheelPath.map((s) => `${s.kind}:${s.key}`);
  return { model, ui, controls, canvas, tap, path, opened, layTargets };
}

describe("wheel navigation", () => {
  it("walks theme, project, tag down to a memory, which opens the drawer", async () => {
    const w = await wheelView();
    w.tap("info");
    w.tap("linux");
    expect(w.model.wheel.hubs.map((h) => h.label)).toEqual(["#wm", "(sans étiquette)"]);
    w.tap("wm");
    expect(w.path()).toEqual(["theme:info", "project:linux", "tag:wm"]);
    expect(w.model.wheel.hubs.map((h) => h.key)).toEqual(["m1", "m2"]);
    w.tap("m2");
    expect(w.opened.map((n) => n.id)).toEqual(["m2"]);
    expect(w.path()).toHaveLength(3);
  });

  it("goes back one level from the centre and the keys, never past the root", async () => {
    const w = await wheelView();
    w.tap("__center__");
    expect(w.path()).toEqual([]);
    w.tap("info");
    w.tap("linux");
    w.model.rotation.target = 2;
    w.tap("__center__");
    expect(w.path()).toEqual(["theme:info"]);
    expect(w.model.rotation).toEqual({ current: 0, target: 0 });
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(w.path()).toEqual([]);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Backspace" }));
    expect(w.path()).toEqual([]);
  });

  it("ignores the back keys while typing and in the cloud layout", async () => {
    const w = await wheelView();
    w.tap("info");
    const input = document.createElement("input");
    document.body.append(input);
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Backspace", bubbles: true }));
    expect(w.path()).toEqual(["theme:info"]);
    w.model.setLayout("cloud");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(w.path()).toEqual(["theme:info"]);
  });

  it("treats a press that moves more than a pixel as a pan, not a tap", async () => {
    const w = await wheelView();
    w.layTargets();
    const hub = w.ui.wheelTargets[0];
    w.controls.press(hub.x, hub.y);
    w.controls.move(hub.x + 1, hub.y, true, true);
    w.controls.release();
    expect(w.path()).toEqual([`theme:${hub.key}`]);
    w.layTargets();
    w.controls.press(hub.x, hub.y);
    w.controls.move(hub.x + 2, hub.y + 1, true, true);
    w.controls.release();
    expect(w.path()).toEqual([`theme:${hub.key}`]);
    expect(w.model.view.tx).toBe(2);
  });

  it("jumps to a project from the legend, and truncates from the breadcrumbs", async () => {
    const w = await wheelView();
    w.controls.projectAction("gym");
    expect(w.path()).toEqual(["theme:sante", "project:gym"]);
    expect(w.model.wheelPath[0].label).toBe("Santé");
    w.controls.truncate(1);
    expect(w.path()).toEqual(["theme:sante"]);
    expect(w.ui.selectedProject).toBeNull();
  });

  it("names the hub under the mouse in full in the canvas's title, and nothing once it leaves", async () => {
    const w = await wheelView();
    w.layTargets();
    const hub = w.ui.wheelTargets[0];
    w.controls.move(hub.x, hub.y, false, true);
    expect(w.canvas.title).toBe(hub.label);
    w.controls.move(hub.x + 50, hub.y, false, true);
    expect(w.canvas.title).toBe("");
    w.controls.move(hub.x, hub.y, false, true);
    w.controls.leave();
    expect(w.canvas.title).toBe("");
  });

  it("rotates by one hub of the current level", async () => {
    const w = await wheelView();
    const n = w.model.wheel.hubs.length;
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" }));
    expect(w.model.rotation.target).toBeCloseTo((2 * Math.PI) / n, 9);
    w.controls.rotate(-1);
    expect(w.model.rotation.target).toBeCloseTo(0, 9);
  });
});

describe("cloud search", () => {
  it("matches a tag and jumps to the first match at a scale of at least 1.6", async () => {
    const w = await wheelView();
    w.model.setLayout("cloud");
    w.controls.setSearch("  WM ");
    expect([...w.ui.matches]).toEqual(["m1", "m2"]);
    const first = w.model.graph.byId.get("m1")!;
    expect(w.model.view.scale).toBe(1.6);
    expect(w.model.view.tx + first.x * 1.6).toBeCloseTo(400, 9);
    expect(w.model.view.ty + first.y * 1.6).toBeCloseTo(300, 9);
  });
});
