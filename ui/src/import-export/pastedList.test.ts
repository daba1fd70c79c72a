import { describe, expect, it } from "vitest";
import { parsePastedList, type PastedItem } from "./pastedList";

const item = (content: string, type = "note", project = ""): PastedItem => ({ content, type, project });
const many = (n: number) => JSON.stringify(Array.from({ length: n }, (_, i) => ({ content: `fact ${i}` })));

describe("parsePastedList", () => {
  const cases: [string, string, PastedItem[] | null][] = [
    [
      "prose around the list",
      'Voici :\n[{"content": " Aime le thé ", "type": "preference", "project": " maison "}]\nBonne journée',
      [item("Aime le thé", "preference", "maison")],
    ],
    ["no bracket at all", "rien à importer", null],
    ["closing bracket before the opening one", '] puis [{"content": "x"}', null],
    ["two lists make one span that does not parse", '[{"content": "a"}] et [{"content": "b"}]', null],
    ["an object, not a list, between the brackets", '{"a": [1]}', null],
    [
      "non-objects, missing, blank and non-text content skipped",
      '[1, "texte", null, [], {}, {"content": "   "}, {"content": 42}, {"content": "garde"}]',
      [item("garde")],
    ],
    ["nothing usable left", '[{"content": ""}, 3]', null],
    [
      "architecture, unknown and non-text types become note; the other seven are kept",
      JSON.stringify([
        { content: "a", type: "architecture" },
        { content: "b", type: "recette" },
        { content: "c", type: 7 },
        ...["preference", "technical_decision", "context", "intention", "note", "todo", "bug"].map((type) => ({ content: type, type })),
      ]),
      [
        item("a"),
        item("b"),
        item("c"),
        ...["preference", "technical_decision", "context", "intention", "note", "todo", "bug"].map((type) => item(type, type)),
      ],
    ],
    ["a project that is not text is empty", '[{"content": "x", "project": 12}]', [item("x")]],
    [
      "content cut at 10,000 and project at 80 UTF-16 units, after trimming",
      JSON.stringify([{ content: "  " + "c".repeat(10_005), project: " " + "é".repeat(81) + " " }]),
      [item("c".repeat(10_000), "note", "é".repeat(80))],
    ],
    [
      "other keys dropped and keys in order content, type, project",
      '[{"project": "p", "id": 9, "type": "todo", "importance": 3, "content": "x"}]',
      [item("x", "todo", "p")],
    ],
  ];

  it.each(cases)("%s", (_name, pasted, expected) => {
    const parsed = parsePastedList(pasted);
    expect(parsed).toEqual(expected);
    if (parsed) expect(parsed.map((i) => Object.keys(i))).toEqual(parsed.map(() => ["content", "type", "project"]));
  });

  it("keeps the first 1,000 usable items, counting only the ones kept", () => {
    const parsed = parsePastedList("[" + '{"content": ""},'.repeat(5) + many(1500).slice(1))!;
    expect(parsed).toHaveLength(1000);
    expect(parsed[0].content).toBe("fact 0");
    expect(parsed[999].content).toBe("fact 999");
  });
});
