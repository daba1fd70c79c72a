import { useEffect, useRef } from "react";
import { engineApi, type StorageMode } from "../api/client";
import { getMemoryStats } from "../api/requests";

/** How often the frame reads the memory total while the application is shown. */
export const TOTAL_WATCH_MS = 4000;

/**
 * While `scope` is not null, reads the memory total every `everyMs` (nothing while the page is hidden) and
 * calls `onChange` when it differs from the one read before: stores by assistants, merges and
 * imports then reach the side bar. A cycle starts only after the previous one has ended; a new
 * `scope` (the storage mode) aborts the read under way and starts over with no total seen.
 */
export function useTotalWatch(scope: StorageMode | null, onChange: () => void, everyMs = TOTAL_WATCH_MS) {
  const changed = useRef(onChange);
  changed.current = onChange;

  useEffect(() => {
    if (scope === null) return;
    const controller = new AbortController();
    const api = engineApi(scope, controller.signal);
    let live = true;
    let seen: number | undefined;
    let timer: ReturnType<typeof setTimeout>;
    const cycle = async () => {
      if (document.visibilityState === "visible") {
        try {
          const total = (await getMemoryStats(api))?.total;
          if (!live) return;
          if (typeof total === "number") {
            if (seen !== undefined && total !== seen) changed.current();
            seen = total;
          }
        } catch {
          // the next cycle reads again
        }
      }
      if (live) timer = setTimeout(cycle, everyMs);
    };
    timer = setTimeout(cycle, everyMs);
    return () => {
      live = false;
      controller.abort();
      clearTimeout(timer);
    };
  }, [scope, everyMs]);
}
