import { memory } from "./fakes";
import type { WheelModel } from "./types";
import { ellipsize } from "../draw/primitives";
import { WheelStage } from "./wheelFrame";
import { fitWheel, touches, type WheelLayout, type WheelTexts } from "./wheelLayout";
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
/** The long project names of one theme, as the stage at 420 pixels once ran off. */
const LONG = [
  "voyage-japon-printemps",
  "atelier-ceramique-du-jeudi",
  "migration-kubernetes-production",
  "recettes",
  "jardin-potager-balcon",
  "cours-de-guitare",
  "demenagement-lyon",
];
/** About what the canvas measures: 8.5 pixels a character, a name line and a count line. */
const CHAR = 8.5;
const COUNT_W = CHAR * "43 memories".length;
const texts: WheelTexts = {
  key: "test",
  hub: (hub, maxWidth) => {
    const length = [...hub.label].length;
    const width = (k: number) => CHAR * (k < length ? k + 1 : k);
    let kept = length <= 22 ? length : 21;
    while (kept > 1 && width(kept) > maxWidth) kept--;
    const name = kept === length ? hub.label : hub.label.slice(0, kept) + "…";
    const count = COUNT_W <= maxWidth ? "43 memories" : "43";
    return { name, count, kept, length, w: Math.max(width(kept), CHAR * count.length), h: 26 };
  },
  centre: (label) => ({ w: CHAR * label.length, h: 29 }),
};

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
      const layout = fitWheel(wheel, rotation, STAGE.W, STAGE.H, covered, texts);
      const dots = dotsOf(layout);
      const hit = layout.hubs.flatMap((h) => dots.filter((d) => touches(h.label.box, d)).map(() => h.hub.label));
      expect(hit).toEqual([]);
    }
  });

  it("labels never cover one another", () => {
    const layout = fitWheel(projects(NAMES), 0, STAGE.W, STAGE.H, null, texts);
    const boxes = layout.hubs.map((h) => h.label.box);
    const pairs = boxes.flatMap((a, i) => boxes.slice(i + 1).filter((b) => overlap(a, b)));
    expect(pairs).toEqual([]);
  });

  it.each([
    ["a legend along the bottom left", { top: 58, legend: LEGEND }],
    ["a tall legend on the left", { top: 58, legend: { x: 16, y: 150, w: 300, h: 530 } }],
  ])("fits the space %s leaves: nothing it draws lies under the legend or off the stage", (_, covered) => {
    const layout = fitWheel(projects(NAMES), 0, STAGE.W, STAGE.H, covered, texts);
    expect(overlap(layout.bounds, covered.legend)).toBe(false);
    expect(within(layout.bounds, { x: 0, y: covered.top, w: STAGE.W, h: STAGE.H - covered.top })).toBe(true);
    // Still a wheel that can be read: its ring is not shrunk to nothing.
    expect(layout.ring).toBeGreaterThan(100);
  });

  it("puts the centre and the hubs where the layout says, for the hit targets", () => {
    const layout = fitWheel(projects(["A", "B"]), 0, 800, 600, null, texts);
    const [a] = layout.hubs;
    expect(Math.hypot(a.x - layout.cx, a.y - layout.cy)).toBeCloseTo(layout.ring);
    expect(a.x).toBeCloseTo(layout.cx);
    expect(a.y).toBeLessThan(layout.cy);
  });

  it.each([360, 420, 600, 1280])(
    "at %i pixels keeps every name within the stage, cut with … where it must, at rest and turning",
    (W) => {
      const H = 560;
      const stage = new WheelStage();
      const wheel = { ...projects(LONG), centerLabel: "Divers" };
      const area = { x: 0, y: 58, w: W, h: H - 58 };
      for (const current of [0, 0.2, 0.5, 0.9, 1]) {
        const layout = stage.layout(wheel, { current, target: 0 }, W, H, { top: 58, legend: null }, texts);
        for (const { label, hub } of layout.hubs) {
          expect(within(label.box, area), `${hub.label} at ${current}`).toBe(true);
          expect(label.text.kept).toBeGreaterThan(0);
          const whole = label.text.kept === label.text.length;
          expect(label.text.name).toBe(whole ? hub.label : hub.label.slice(0, label.text.kept) + "…");
        }
      }
      const rest = stage.layout(wheel, { current: 0, target: 0 }, W, H, { top: 58, legend: null }, texts);
      // At rest the centre's name and back line lie under no dot and no label.
      const centreHit = rest.hubs.flatMap((h) => [h, ...h.leaves].filter((d) => touches(rest.centre, d)));
      expect(centreHit).toEqual([]);
      expect(rest.hubs.filter((h) => overlap(h.label.box, rest.centre))).toEqual([]);
      // A wide stage has the room for every name whole.
      if (W >= 1280) expect(rest.hubs.map((h) => h.label.text.name)).toEqual(rest.hubs.map((h) => ellipsize(h.hub.label, 22)));
    },
  );
});
