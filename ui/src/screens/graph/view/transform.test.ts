import type { GraphNode } from "../model";
import { fitToView, hitMemory, hitTarget, wheelFactor, zoomAt, type FitState, type HitTarget } from "./transform";

const node = (id: string, sx: number, sy: number, r = 3): GraphNode =>
  ({ id, label: id, x: sx, y: sy, sx, sy, r, vx: 0, vy: 0, theme: "divers", deg: 0, phase: 0, idx: 0 }) as GraphNode;

describe("zoomAt", () => {
  it.each([
    ["zoom in", 2],
    ["zoom out", 0.5],
    ["small step", 1.12],
  ])("keeps the point under the pointer (%s)", (_case, factor) => {
    const v = { scale: 1.3, tx: 40, ty: -25 };
    const [x, y] = [310, 170];
    const before = [(x - v.tx) / v.scale, (y - v.ty) / v.scale];
    zoomAt(v, x, y, factor);
    expect((x - v.tx) / v.scale).toBeCloseTo(before[0], 9);
    expect((y - v.ty) / v.scale).toBeCloseTo(before[1], 9);
  });

  it("stops at 0.2 and 5, still about the pointer", () => {
    const v = { scale: 4, tx: 0, ty: 0 };
    zoomAt(v, 100, 100, 10);
    expect(v.scale).toBe(5);
    expect((100 - v.tx) / v.scale).toBeCloseTo(25, 9);
    zoomAt(v, 100, 100, 0.001);
    expect(v.scale).toBe(0.2);
  });
});

describe("wheelFactor", () => {
  it.each([
    ["100 pixels zoom out by 1.12", 100, 0, 1 / 1.12],
    ["1,000 pixels zoom as 100", 1000, 0, 1 / 1.12],
    ["a line is 16 pixels", -1, 1, Math.exp((16 * Math.log(1.12)) / 100)],
    ["a page is 100 pixels", -1, 2, 1.12],
  ])("%s", (_case, delta, mode, expected) => {
    expect(wheelFactor(delta, mode)).toBeCloseTo(expected, 9);
  });
});

describe("hit testing", () => {
  it("hits within max(r, 5) + 5 of the drawn position, topmost first", () => {
    const nodes = [node("under", 100, 100, 8), node("over", 104, 100, 2)];
    expect(hitMemory(nodes, 104, 109.9)?.id).toBe("over");
    expect(hitMemory(nodes, 100, 112.5)?.id).toBe("under");
    expect(hitMemory(nodes, 100, 114)).toBeNull();
    expect(hitMemory(nodes, 113.9, 100)?.id).toBe("over");
  });

  it("hits a wheel target within its radius + 3, last first", () => {
    const targets: HitTarget[] = [
      { kind: "center", x: 0, y: 0, radius: 14, key: "__center__" },
      { kind: "hub", hubKind: "theme", x: 20, y: 0, radius: 10, key: "info", label: "Tech" },
    ];
    expect(hitTarget(targets, 8, 0)?.key).toBe("info");
    expect(hitTarget(targets, -16.5, 0)?.key).toBe("__center__");
    expect(hitTarget(targets, -18, 0)).toBeNull();
  });
});

describe("fitToView", () => {
  const nodes = Array.from({ length: 50 }, (_, i) => node("n" + i, (i % 10) * 50, Math.floor(i / 10) * 40));
  const input = (view: { scale: number; tx: number; ty: number }, over: object = {}) => ({
    view,
    pending: true,
    nodes,
    heat: 0.1,
    W: 800,
    H: 600,
    reduced: false,
    ...over,
  });

  it("waits for the layout to cool, then frames the memories", () => {
    const fit: FitState = { target: null, last: null };
    const view = { scale: 1, tx: 0, ty: 0 };
    expect(fitToView(fit, input(view, { heat: 0.5 }))).toBe(true);
    expect(fit.target).toBeNull();
    expect(fitToView(fit, input(view, { reduced: true }))).toBe(false);
    // x from 0 to 450, y from 0 to 160: the width decides.
    expect(view.scale).toBeCloseTo(Math.min(1.4, 660 / 450), 9);
    expect(view.tx + view.scale * 225).toBeCloseTo(400, 9);
  });

  it("gives way at once when the user moves the view", () => {
    const fit: FitState = { target: null, last: null };
    const view = { scale: 1, tx: 0, ty: 0 };
    fitToView(fit, input(view));
    expect(fit.target).not.toBeNull();
    view.tx += 5;
    const moved = { ...view };
    fitToView(fit, input(view, { pending: false }));
    expect(fit.target).toBeNull();
    expect(view).toEqual(moved);
  });

  it.each([
    ["the toolbar on a low stage", 400, { top: 58, legend: null }],
    ["a wide legend along the bottom", 600, { top: 58, legend: { x: 16, y: 380, w: 420, h: 204 } }],
    ["a tall legend on the left", 600, { top: 58, legend: { x: 16, y: 150, w: 300, h: 434 } }],
  ])("frames the memories clear of %s, with the usual margin", (_case, H, covered) => {
    const fit: FitState = { target: null, last: null };
    const view = { scale: 1, tx: 0, ty: 0 };
    fitToView(fit, input(view, { reduced: true, covered, H }));
    const left = view.tx;
    const right = view.tx + 450 * view.scale;
    const top = view.ty;
    const bottom = view.ty + 160 * view.scale;
    expect(top).toBeGreaterThanOrEqual(covered.top + 70 - 1e-9);
    const l = covered.legend;
    if (l) expect(left >= l.x + l.w || bottom <= l.y).toBe(true);
    expect([left >= 0, right <= 800, bottom <= H]).toEqual([true, true, true]);
  });
});

describe("fitToView beside the legend", () => {
  // A round cloud, as the layout leaves it at rest: 400 memories spread evenly over a disc.
  const cloud = Array.from({ length: 400 }, (_, i) => {
    const r = 200 * Math.sqrt((i + 0.5) / 400);
    const a = i * 2.39996;
    return node("n" + i, r * Math.cos(a), r * Math.sin(a));
  });
  // A 1280 × 800 window: the stage under the header, the legend open at the bottom left.
  const W = 1048;
  const H = 748;
  const covered = { top: 58, legend: { x: 16, y: 472, w: 420, h: 260 } };

  it("keeps using the space above and right of the legend, with the legend clear of memories", () => {
    const fit: FitState = { target: null, last: null };
    const view = { scale: 1, tx: 0, ty: 0 };
    fitToView(fit, { view, pending: true, nodes: cloud, heat: 0.1, W, H, reduced: true, covered });
    const drawn = cloud.map((n) => ({ x: n.x * view.scale + view.tx, y: n.y * view.scale + view.ty }));
    const l = covered.legend;
    const under = drawn.filter((p) => p.x > l.x && p.x < l.x + l.w && p.y > l.y && p.y < l.y + l.h);
    expect(under.length).toBeLessThanOrEqual(8);
    // Larger than it could be within the part right of the legend alone, nearer the middle than
    // that part's centre, and reaching over the legend's right edge above it.
    const right = { x: l.x + l.w, w: W - l.x - l.w };
    expect(view.scale).toBeGreaterThan((right.w - 140) / 400);
    expect(view.tx).toBeLessThan(right.x + right.w / 2 - 40);
    expect(drawn.some((p) => p.x < right.x && p.y < l.y)).toBe(true);
    const inStage = drawn.every((p) => p.x >= 0 && p.x <= W && p.y >= covered.top && p.y <= H);
    expect(inStage).toBe(true);
  });
});
