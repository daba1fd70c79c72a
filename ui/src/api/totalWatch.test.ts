import { describe, expect, it, vi } from "vitest";
import { ManualTime } from "../screens/graph/model/fakes";
import { TotalWatch } from "./totalWatch";

function setup(totals: (number | Error)[]) {
  const time = new ManualTime();
  let visible = true;
  const read = vi.fn(async () => {
    const next = totals.length > 1 ? totals.shift()! : totals[0];
    if (next instanceof Error) throw next;
    return next;
  });
  const watch = new TotalWatch({ read, scheduler: time.scheduler, isVisible: () => visible });
  watch.start();
  return { time, read, watch, hide: (hidden: boolean) => (visible = !hidden) };
}

describe("the total watch", () => {
  it.each<[string, number | undefined, number[]]>([
    ["tells a follower whose loaded total differs from the first read", 300, [301]],
    ["says nothing while the total stays the one loaded", 301, []],
    ["only records the first read for a follower that loaded no total", undefined, []],
  ])("%s", async (_, seen, told) => {
    const { time, watch } = setup([301]);
    const onChange = vi.fn();
    watch.follow(seen, onChange);
    await time.advance(4000);
    expect(onChange.mock.calls.map(([total]) => total)).toEqual(told);
    await time.advance(4000);
    expect(onChange).toHaveBeenCalledTimes(told.length);
  });

  it("reads once a cycle for all its followers, and each follows from its own total", async () => {
    const { time, read, watch } = setup([43]);
    const frame = vi.fn();
    const graph = vi.fn(() => true);
    watch.follow(42, frame);
    watch.follow(43, graph);
    await time.advance(4000);
    expect(read).toHaveBeenCalledTimes(1);
    expect([frame.mock.calls.length, graph.mock.calls.length]).toEqual([1, 0]);
  });

  it("tells a follower that could not follow again after the retry delay", async () => {
    const { time, read, watch } = setup([5]);
    const onChange = vi.fn().mockResolvedValueOnce(false).mockResolvedValue(true);
    const follower = watch.follow(4, onChange);
    await time.advance(4000);
    expect(follower.seen).toBe(4);
    await time.advance(29999);
    expect(read).toHaveBeenCalledTimes(1);
    await time.advance(1);
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(follower.seen).toBe(5);
  });

  it("waits for the retry delay after a failed read, and sends nothing while the page is hidden", async () => {
    const { time, read, watch, hide } = setup([new TypeError("Failed to fetch"), 7]);
    const onChange = vi.fn();
    watch.follow(6, onChange);
    await time.advance(4000);
    await time.advance(29999);
    expect(read).toHaveBeenCalledTimes(1);
    hide(true);
    await time.advance(1 + 8000);
    expect(read).toHaveBeenCalledTimes(1);
    hide(false);
    await time.advance(4000);
    expect(onChange).toHaveBeenCalledWith(7);
  });

  it("stops: no cycle, its read aborted, and a stopped follower is told nothing", async () => {
    const { time, read, watch } = setup([2]);
    const onChange = vi.fn();
    watch.follow(1, onChange).stop();
    await time.advance(4000);
    expect(onChange).not.toHaveBeenCalled();
    watch.stop();
    const signal = (read.mock.calls[0] as unknown as [AbortSignal])[0];
    expect(signal.aborted).toBe(true);
    await time.advance(8000);
    expect(read).toHaveBeenCalledTimes(1);
  });
});
