import { nodeRadius, phaseOf, themeOf } from "./themes";

describe("themeOf", () => {
  it.each([
    ["Immo-review", "immobilier"], // "immo" is tried before "vie" of perso
    ["Budget Maison", "immobilier"], // immobilier's keywords come before finance's
    ["review", "perso"],
    ["Chaos", "info"], // "os" and no earlier keyword
    ["SANTÉ mentale", "sante"], // full Unicode lower-casing
    ["Travel Japan", "perso"],
    ["Crypto", "finance"],
    ["Zzz", "divers"],
    ["", "divers"],
    [undefined, "divers"],
  ])("%s is %s", (project, theme) => {
    expect(themeOf(project)).toBe(theme);
  });
});

describe("phaseOf", () => {
  it.each([
    ["a", 0.097],
    ["ab", 3.105],
    ["😀", 1.093], // two UTF-16 code units, not one code point
    ["zzzzzzz", 5.533], // wraps past 32 bits
    ["mem-42", 4.169], // negative hash read as unsigned
    ["", 0],
  ])("%s gives %f", (text, phase) => {
    expect(phaseOf(text)).toBeCloseTo(phase, 9);
  });
});

describe("nodeRadius", () => {
  it.each([
    [1, 2.5],
    [10, 6],
    [0, 2.5],
    [14, 6],
    [undefined, 2.5 + (3.5 * 4) / 9],
  ])("importance %s gives %f", (importance, r) => {
    expect(nodeRadius(importance)).toBeCloseTo(r, 9);
  });

  it("is 9 for a project hub", () => expect(nodeRadius(3, true)).toBe(9));
});
