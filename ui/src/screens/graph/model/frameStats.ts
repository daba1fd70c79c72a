// Frame interval average and the low-power switch of the cloud.
export const LOW_POWER_ON_MS = 40;
export const LOW_POWER_OFF_MS = 22;
const MAX_INTERVAL_MS = 200;

export interface FrameStats {
  last: number | null;
  avg: number;
  low: boolean;
}

export function createFrameStats(): FrameStats {
  return { last: null, avg: 16, low: false };
}

export function recordFrame(stats: FrameStats, now: number): void {
  if (stats.last !== null) {
    stats.avg = 0.95 * stats.avg + 0.05 * Math.min(MAX_INTERVAL_MS, now - stats.last);
  }
  stats.last = now;
  if (stats.avg > LOW_POWER_ON_MS) stats.low = true;
  else if (stats.avg < LOW_POWER_OFF_MS) stats.low = false;
}
