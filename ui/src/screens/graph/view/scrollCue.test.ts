import { scrollCue } from "./scrollCue";

describe("scrollCue", () => {
  it.each([
    ["everything shown", { scrollTop: 0, clientHeight: 220, scrollHeight: 220 }, { above: false, below: false }],
    ["more below, at the top", { scrollTop: 0, clientHeight: 220, scrollHeight: 420 }, { above: false, below: true }],
    ["more on both sides", { scrollTop: 100, clientHeight: 220, scrollHeight: 420 }, { above: true, below: true }],
    ["at the end", { scrollTop: 200, clientHeight: 220, scrollHeight: 420 }, { above: true, below: false }],
    ["at the end but for a rounded half pixel", { scrollTop: 199.5, clientHeight: 220, scrollHeight: 420 }, { above: true, below: false }],
  ])("%s", (_, box, expected) => {
    expect(scrollCue(box)).toEqual(expected);
  });
});
