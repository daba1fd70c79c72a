// Whether a scrolling box hides content above or below what it shows, for its visible cue.

export interface ScrollBox {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/** Half a pixel either way is rounding, not content. */
const SLACK = 1;

export function scrollCue(box: ScrollBox): { above: boolean; below: boolean } {
  return {
    above: box.scrollTop > SLACK,
    below: box.scrollTop + box.clientHeight < box.scrollHeight - SLACK,
  };
}
