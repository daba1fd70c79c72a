import { memory, reply } from "./fakes";
import type { GraphReplyNode, WheelStep } from "./types";
import { buildWheel } from "./wheel";

const named = (node: GraphReplyNode, label: string) => ({ ...node, label });
const data = reply([
  named(memory("m1", "linux", 9, ["arch", "wm"]), "Hyprland keys"),
  named(memory("m2", "linux", 4, ["arch"]), "Pacman"),
  named(memory("m3", "rust", 7, []), "Borrow"),
  named(memory("m4", "gym", 6), "Squat"),
  named(memory("m5", ""), "Misc"),
  named(memory("m6", "linux", 9, ["wm"]), "Bar"),
]);

const step = (kind: WheelStep["kind"], key: string, label = key): WheelStep => ({ kind, key, label });
const wheel = (path: WheelStep[], lang: "fr" | "en" = "fr", density = 1, activeProject = "") =>
  buildWheel({ data, path, density, activeProject, lang });
const hubs = (model: ReturnType<typeof wheel>) => model.hubs.map((h) => [h.key, h.label, h.count]);
const ids = (nodes: GraphReplyNode[]) => nodes.map((n) => n.id);

describe("buildWheel", () => {
  it("shows the themes by count, then label, with their most important memories", () => {
    const model = wheel([]);
    expect(model.centerLabel).toBe("Mémoire");
    expect(hubs(model)).toEqual([
      ["info", "Informatique", 4],
      ["divers", "Divers", 1],
      ["sante", "Santé", 1],
    ]);
    expect(ids(model.hubs[0].leaves)).toEqual(["m1", "m6", "m3", "m2"]);
    expect(model.hubs.map((h) => h.angle)).toEqual([0, 1, 2].map((i) => (2 * Math.PI * i) / 3 - Math.PI / 2));
    expect(wheel([], "en", 1, "linux").centerLabel).toBe("linux");
  });

  it("filters by density", () => {
    expect(hubs(wheel([], "en", 6))).toEqual([
      ["info", "Tech", 3],
      ["sante", "Health", 1],
    ]);
  });

  it("shows a theme's projects", () => {
    const model = wheel([step("theme", "info", "Informatique")], "en");
    expect(model.centerLabel).toBe("Tech");
    expect(hubs(model)).toEqual([
      ["linux", "linux", 3],
      ["rust", "rust", 1],
    ]);
  });

  it("shows a project's tags, a memory counting under each of its tags", () => {
    const model = wheel([step("theme", "info"), step("project", "linux")]);
    expect(model.centerLabel).toBe("linux");
    expect(hubs(model)).toEqual([
      ["arch", "#arch", 2],
      ["wm", "#wm", 2],
    ]);
    expect(ids(model.hubs[1].leaves)).toEqual(["m1", "m6"]);
  });

  it("shows every memory with the tag as a hub, sorted by label", () => {
    const model = wheel([step("theme", "info"), step("project", "linux"), step("tag", "wm", "#wm")]);
    expect(model.centerLabel).toBe("#wm");
    expect(hubs(model)).toEqual([
      ["m6", "Bar", 0],
      ["m1", "Hyprland keys", 0],
    ]);
    expect(model.hubs.map((h) => [h.node?.id, h.leaves.length])).toEqual([["m6", 0], ["m1", 0]]);
  });

  it("groups memories without a project or tags under shared keys", () => {
    const projectLevel = wheel([step("theme", "divers")], "en");
    expect(hubs(projectLevel)).toEqual([["(sans projet)", "(no project)", 1]]);
    const tagLevel = wheel([step("theme", "divers"), step("project", "(sans projet)")], "en");
    expect(tagLevel.centerLabel).toBe("(no project)");
    expect(hubs(tagLevel)).toEqual([["(sans étiquette)", "(no tag)", 1]]);
    const memoryLevel = wheel(
      [step("theme", "divers"), step("project", "(sans projet)"), step("tag", "(sans étiquette)", "(no tag)")],
      "en",
    );
    expect(hubs(memoryLevel)).toEqual([["m5", "Misc", 0]]);
  });

  it("has no hubs without data", () => {
    expect(buildWheel({ data: null, path: [], density: 1, activeProject: "", lang: "fr" }).hubs).toEqual([]);
  });
});
