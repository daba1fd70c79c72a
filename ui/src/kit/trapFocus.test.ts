import { describe, expect, it } from "vitest";
import { trapFocus } from "./trapFocus";

function container(html: string): HTMLElement {
  document.body.innerHTML = `<button id="out">out</button><div id="box">${html}</div>`;
  return document.getElementById("box")!;
}

/** Presses Tab on the focused element and says whether the trap took over, and who has the focus. */
function press(box: HTMLElement | null, shiftKey = false, key = "Tab"): [boolean, string] {
  const event = new KeyboardEvent("keydown", { key, code: "Tab", shiftKey, cancelable: true });
  trapFocus(event, box);
  return [event.defaultPrevented, document.activeElement?.id ?? ""];
}

describe("trapFocus", () => {
  const CONTROLS = `<button id="a">a</button><button id="off" disabled>x</button><a id="b" href="#">b</a>
    <input id="hidden" type="hidden"><span id="skip" tabindex="-1"></span><input id="c">`;

  it.each<[string, string, boolean, [boolean, string]]>([
    ["Tab on the last control goes to the first", "c", false, [true, "a"]],
    ["Shift+Tab on the first goes to the last", "a", true, [true, "c"]],
    ["Tab between them moves as usual", "a", false, [false, "a"]],
    ["Shift+Tab between them moves as usual", "c", true, [false, "c"]],
    ["Tab from outside goes to the first", "out", false, [true, "a"]],
    ["Shift+Tab from outside goes to the last", "out", true, [true, "c"]],
    ["Tab from the container itself goes to the first", "box", false, [true, "a"]],
  ])("%s", (_, from, shift, expected) => {
    const box = container(CONTROLS);
    box.tabIndex = -1;
    document.getElementById(from)!.focus();
    expect(press(box, shift)).toEqual(expected);
  });

  it("takes Shift+Tab as WebKitGTK reports it: the key Unidentified on the Tab key", () => {
    const box = container(CONTROLS);
    document.getElementById("a")!.focus();
    expect(press(box, true, "Unidentified")).toEqual([true, "c"]);
  });

  it("leaves other keys, a container without controls and no container alone", () => {
    const box = container("<p>text</p>");
    document.getElementById("out")!.focus();
    expect(press(box)).toEqual([false, "out"]);
    expect(press(null)).toEqual([false, "out"]);
    const other = new KeyboardEvent("keydown", { key: "Enter", cancelable: true });
    trapFocus(other, container(CONTROLS));
    expect(other.defaultPrevented).toBe(false);
  });
});
