import { hubSize } from "../model";
import { cleanLabel, hubLabelOption, hubObstacle, memoryLabelOptions, placeLabels, type Box, type LabelRequest } from "./labels";

describe("cleanLabel", () => {
  it.each([
    ["a kind with a date in parentheses", "Décision technique (2024-03-02) : passer au cache", 38, "passer au cache"],
    ["a bare kind", "Note: acheter du pain", 38, "acheter du pain"],
    ["a to-do with a dash", "TODO - renew the passport", 38, "renew the passport"],
    ["a free-form decision", "Database decision: use SQLite", 38, "use SQLite"],
    ["a kind then a date prefix", "Preference noted: on March 3, 2024, dark theme", 38, "dark theme"],
    ["a French date prefix", "le 12 juin 2024 : vaccin", 38, "vaccin"],
    ["an ISO date prefix", "2024-05-01 — moved to Lyon", 38, "moved to Lyon"],
    ["a month and year", "Sept. 2023, new job", 38, "new job"],
    ["a kind with a bare date", "Rappel 2024-01-02 : dentiste", 38, "dentiste"],
    ["a prefix repeated", "Idée : Note : écrire", 38, "écrire"],
    ["too little left after cleaning", "Note: a", 38, "Note: a"],
    ["no prefix", "  plain text  ", 38, "plain text"],
    ["a kind word inside a sentence", "Noteworthy: keep", 38, "Noteworthy: keep"],
  ])("%s", (_case, text, max, expected) => {
    expect(cleanLabel(text, max)).toBe(expected);
  });

  it.each([
    ["cut at the last space beyond 60 %", "alpha beta gamma delta", 20, "alpha beta gamma…"],
    ["cut inside a word when the space is too early", "ab cdefghijklmnopqrstuvwxyz", 10, "ab cdefgh…"],
    ["trailing punctuation removed", "one two three, four five six", 16, "one two three…"],
    ["exactly max characters unchanged", "abcdefghij", 10, "abcdefghij"],
  ])("%s", (_case, text, max, expected) => {
    expect(cleanLabel(text, max)).toBe(expected);
  });
});

describe("placeLabels", () => {
  const box = (x: number, y: number, w = 40, h = 18): Box => ({ x, y, w, h });
  const label = (key: string, priority: number, ...boxes: Box[]): LabelRequest => ({
    key,
    priority,
    options: boxes.map((b, side) => ({ side, box: b, ax: b.x, ay: b.y, align: "left" as const })),
  });
  const placedKeys = (labels: LabelRequest[], obstacles: Box[] = [], limit = 99) => {
    const placed = placeLabels(labels, obstacles, limit);
    return [...placed].sort(([a], [b]) => a - b).map(([i, o]) => `${labels[i].key}:${o.side}`);
  };

  it("gives the higher priority its first option and moves the other aside", () => {
    const labels = [label("low", 1, box(0, 0), box(0, 100)), label("high", 5, box(10, 5))];
    expect(placedKeys(labels)).toEqual(["low:1", "high:0"]);
  });

  it("keeps a 3-pixel margin around placed boxes", () => {
    // 2 px apart: too close; 4 px apart: free.
    expect(placedKeys([label("a", 2, box(0, 0)), label("b", 1, box(42, 0))])).toEqual(["a:0"]);
    expect(placedKeys([label("a", 2, box(0, 0)), label("b", 1, box(44, 0))])).toEqual(["a:0", "b:0"]);
  });

  it("avoids the obstacles and drops a label with no free option", () => {
    const labels = [label("a", 1, box(0, 0), box(100, 0))];
    expect(placedKeys(labels, [box(0, 0, 10, 10)])).toEqual(["a:1"]);
    expect(placedKeys(labels, [box(0, 0, 200, 20)])).toEqual([]);
  });

  it("breaks priority ties by order and stops at the limit", () => {
    const labels = [label("first", 3, box(0, 0)), label("second", 3, box(0, 0)), label("third", 3, box(0, 100))];
    expect(placedKeys(labels)).toEqual(["first:0", "third:0"]);
    expect(placedKeys(labels, [], 1)).toEqual(["first:0"]);
  });
});

describe("hub labels", () => {
  // A hub at (200, 200) on screen; its label 40 pixels wide.
  const hubLabel = (memories: number, scale: number): LabelRequest => ({
    key: "hub:p",
    priority: 10_000_000,
    own: 0,
    options: [hubLabelOption(200, 200 + hubSize(memories) * scale, 40)],
  });
  it.each([
    ["one memory at scale 1", 1, 1],
    ["one memory at the smallest fit", 1, 0.25],
    ["one memory zoomed in", 1, 3],
    ["many memories at scale 1", 60, 1],
  ])("places the label of a project with %s under its own hub", (_case, memories, scale) => {
    const placed = placeLabels([hubLabel(memories, scale)], [hubObstacle(200, 200, scale)], 10);
    expect(placed.size).toBe(1);
  });

  it("still keeps it off another hub's square", () => {
    const other = hubObstacle(200, 225, 1);
    expect(placeLabels([hubLabel(1, 1)], [hubObstacle(200, 200, 1), other], 10).size).toBe(0);
  });
});

describe("memoryLabelOptions", () => {
  const bounds = { W: 400, H: 300, top: 58 };
  it("tries the remembered side first, then right, left, above, below", () => {
    expect(memoryLabelOptions(200, 150, 40, 4, 2, bounds).map((o) => o.side)).toEqual([2, 0, 1, 3]);
    expect(memoryLabelOptions(200, 150, 40, 4, undefined, bounds).map((o) => o.side)).toEqual([0, 1, 2, 3]);
  });

  it("keeps a label near the top clear of the toolbar band", () => {
    const sides = memoryLabelOptions(200, 66, 40, 4, undefined, bounds).map((o) => o.side);
    expect(sides).not.toContain(2);
    expect(sides).toContain(3);
  });
});
