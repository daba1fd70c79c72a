// What the user sees has stopped moving: every animation and transition that will end (fades,
// slides, colour changes) has ended, those started by the frame after the last change included.
// Looping ones (spinners, pulses) are left running. Call it after an opening, a change of screen
// or of width, before anything reads colours, positions or pixels.

/** Resolves once no finite animation or transition runs on the page. */
export function settled(page) {
  return page.evaluate(async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    for (;;) {
      // Two frames: styles changed by the last action have been applied and their transitions begun.
      await frame();
      await frame();
      const moving = document
        .getAnimations()
        .filter((a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity);
      if (moving.length === 0) return;
      await Promise.all(moving.map((a) => a.finished.catch(() => {})));
    }
  });
}
