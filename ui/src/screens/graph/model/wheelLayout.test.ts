import { memory } from "./fakes";
import type { WheelHub, WheelModel } from "./types";
import { fitWheel, touches, type LabelSize, type WheelLayout } from "./wheelLayout";
import type { Box } from "../view/transform";

/** Eight project hubs with twelve leaves each and long upper-case names, as the wheel draws them. */
function projects(names: string[]): WheelModel {
  return {
    centerLabel: "Memory",
    hubs: names.map((name, i) => ({
      kind: "project",
      key: name,
      label: name,
      count: 40 + i,
      leaves: Array.from({ length: 12 }, (_, k) => memory(`${name}-${k}`, name, 1 + (k % 10))),
      angle: (2 * Math.PI * i) / names.length - Math.PI / 2,
    })),
  };
}
const NAMES = ["PERSONAL", "TECH", "REAL ESTATE", "FINANCE", "HEALTH", "TRAVEL", "FAMILY", "WORK AND CLIENTS"];
/** About what the canvas measures: 8.5 pixels a character, a name line and a count line. */
const size = (hub: WheelHub): LabelSize => ({ w: 8.5 * Math.max(hub.label.length, "43 memories".length), h: 26 });

const dotsOf = (layout: WheelLayout) => layout.hubs.flatMap((h) => [{ x: h.x, y: h.y, r: h.r }, ...h.leaves]);
const overlap = (a: Box, b: Box) => a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
const within = (a: Box, b: Box) => a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;

describe("the wheel's layout", () => {
  const STAGE = { W: 1048, H: 696 };
  const LEGEND = { x: 16, y: 420, w: 420, h: 260 };

  it.each([
    ["no legend", null],
    ["the legend open", { top: 58, legend: LEGEND }],
  ])("keeps every name and count clear of every dot, with %s, at any rotation", (_, covered) => {
    const wheel = projects(NAMES);
    for (const rotation of [0, 0.3, 1, 2.2, 4]) {
      const layout = fitWheel(wheel, rotation, STAGE.W, STAGE.H, covered, size);
      const dots = dotsOf(layout);
      const hit = layout.hubs.flatMap((h) => dots.filter((d) => touches(h.label.box, d)).map(() => h.hub.label));
      expect(hit).toEqual([]);
    }
  });

  it("labels never cover one another", () => {
    const layout = fitWheel(projects(NAMES), 0, STAGE.W, STAGE.H, null, size);
    const boxes = layout.hubs.map((h) => h.label.box);
    const pairs = boxes.flatMap((a, i) => boxes.slice(i + 1).filter((b) => overlap(a, b)));
    expect(pairs).toEqual([]);
  });

  it.each([
    ["a legend along the bottom left", { top: 58, legend: LEGEND }],
    ["a tall legend on the left", { top: 58, legend: { x: 16, y: 150, w: 300, h: 530 } }],
  ])("fits the space %s leaves: nothing it draws lies under the legend or off the stage", (_, covered) => {
    const layout = fitWheel(projects(NAMES), 0, STAGE.W, STAGE.H, covered, size);
    expect(overlap(layout.bounds, covered.legend)).toBe(false);
    expect(within(layout.bounds, { x: 0, y: covered.top, w: STAGE.W, h: STAGE.H - covered.top })).toBe(true);
    // Still a wheel that can be read: its ring is not shrunk to nothing.
    expect(layout.ring).toBeGreaterThan(100);
  });

  it("puts the centre and the hubs where the layout says, for the hit targets", () => {
    const layout = fitWheel(projects(["A", "B"]), 0, 800, 600, null, size);
    const [a] = layout.hubs;
    expect(Math.hypot(a.x - layout.cx, a.y - layout.cy)).toBeCloseTo(layout.ring);
    expect(a.x).toBeCloseTo(layout.cx);
    expect(a.y).toBeLessThan(layout.cy);
  });
});
