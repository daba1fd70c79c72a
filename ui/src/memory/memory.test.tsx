import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ImportanceDots } from "./ImportanceDots";
import { memoryTypeLabel } from "./memoryTypes";
import { ASK_LINE, SETUP_GUIDE, instructionsText } from "./setupGuide";

describe("ImportanceDots", () => {
  it.each<[string, number | undefined, number]>([
    ["7.5 rounds up", 7.5, 8],
    ["0 lights none", 0, 0],
    ["12 is held at 10", 12, 10],
    ["a missing value counts as 5", undefined, 5],
  ])("%s", (_, value, lit) => {
    const { container } = render(<ImportanceDots value={value} />);
    expect(screen.getByRole("img", { name: `Importance ${lit} of 10` })).toBeInTheDocument();
    expect(container.querySelectorAll(".mem-dot")).toHaveLength(10);
    expect(container.querySelectorAll(".mem-dot--on")).toHaveLength(lit);
  });
});

describe("memoryTypeLabel", () => {
  it.each<[string | null | undefined, string, string]>([
    ["technical_decision", "Decision", "Décision"],
    ["", "Note", "Note"],
    [null, "Note", "Note"],
    ["recipe", "recipe", "recipe"],
  ])("%j", (type, en, fr) => {
    expect(memoryTypeLabel(type, "en")).toBe(en);
    expect(memoryTypeLabel(type)).toBe(fr);
  });
});

describe("instructions to copy", () => {
  it.each(["fr", "en"] as const)("in %s, the ask mode swaps rule 3 only", (lang) => {
    const auto = SETUP_GUIDE[lang].mainPrompt.split("\n");
    const ask = instructionsText(lang, "ask").split("\n");
    expect(auto).toHaveLength(6);
    expect(ask).toEqual([...auto.slice(0, 3), ASK_LINE[lang], ...auto.slice(4)]);
    expect(instructionsText(lang, "auto")).toBe(SETUP_GUIDE[lang].mainPrompt);
  });
});
