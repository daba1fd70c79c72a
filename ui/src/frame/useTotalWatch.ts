import { useEffect, useMemo, useRef } from "react";
import { engineApi, type StorageMode } from "../api/client";
import { getMemoryStats } from "../api/requests";
import { TOTAL_PERIOD_MS, TotalWatch, type TotalFollower } from "../api/totalWatch";

const browserTimers = {
  setTimeout: (fn: () => void, ms: number) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle: unknown) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * While `scope` is not null, one watch of the memory total under that storage mode (null
 * otherwise): stores by assistants, merges and imports then reach whatever follows it. A new
 * `scope` stops the watch, aborting its read under way, and starts another.
 */
export function useTotalWatch(scope: StorageMode | null, everyMs = TOTAL_PERIOD_MS): TotalWatch | null {
  // Made in the render that brings the scope, so that the views mounted with it follow this one.
  const watch = useMemo(
    () =>
      scope === null
        ? null
        : new TotalWatch({
            read: async (signal) => {
              const total = (await getMemoryStats(engineApi(scope, signal)))?.total;
              return typeof total === "number" ? total : undefined;
            },
            scheduler: browserTimers,
            isVisible: () => document.visibilityState === "visible",
            periodMs: everyMs,
          }),
    [scope, everyMs],
  );
  useEffect(() => {
    watch?.start();
    return () => watch?.stop();
  }, [watch]);
  return watch;
}

/**
 * Follows the watch from `total`, the total the caller's data was loaded with: a total that differs
 * from it calls `onChange`.
 */
export function useFollowTotal(watch: TotalWatch | null, total: number | undefined, onChange: () => void): void {
  const changed = useRef(onChange);
  changed.current = onChange;
  const follower = useRef<TotalFollower | null>(null);
  useEffect(() => {
    if (!watch) return;
    const following = watch.follow(undefined, () => changed.current());
    follower.current = following;
    return () => {
      following.stop();
      follower.current = null;
    };
  }, [watch]);
  useEffect(() => {
    if (follower.current && total !== undefined) follower.current.seen = total;
  }, [watch, total]);
}
