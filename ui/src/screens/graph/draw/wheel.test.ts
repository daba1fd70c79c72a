import { hubCountText } from "./wheel";

describe("hubCountText", () => {
  it.each([
    ["one memory, French", 1, "fr", "1 souvenir"],
    ["several memories, French", 93, "fr", "93 souvenirs"],
    ["one memory, English", 1, "en", "1 memory"],
    ["several memories, English", 93, "en", "93 memories"],
  ] as const)("%s", (_case, count, lang, expected) => {
    expect(hubCountText(count, lang)).toBe(expected);
  });
});
