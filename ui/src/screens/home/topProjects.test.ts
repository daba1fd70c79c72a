import { expect, it } from "vitest";
import { topProjects } from "./topProjects";

it("sorts by count, keeps the engine's order among equals and keeps six", () => {
  const projects = [
    { name: "a", count: 2 },
    { name: "b", count: 2 },
    { name: "c" },
    { name: "d", count: 2 },
    { name: "e", count: 9 },
    { name: "f", count: 2 },
    { name: "g", count: 2 },
  ];
  expect(topProjects(projects).map((p) => p.name)).toEqual(["e", "a", "b", "d", "f", "g"]);
  const equal = "abcdefg".split("").map((name) => ({ name, count: 4 }));
  expect(topProjects(equal).map((p) => p.name)).toEqual(["a", "b", "c", "d", "e", "f"]);
  expect(projects[0].name).toBe("a");
});
