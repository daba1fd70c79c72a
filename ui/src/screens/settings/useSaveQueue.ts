import { useCallback, useMemo, useRef, useState } from "react";

export interface SaveQueue {
  saving: boolean;
  /**
   * Runs `work` now, or once the save under way has ended; of the changes asked meanwhile only
   * the latest waits, and an earlier waiting one resolves undefined without running.
   */
  run: <R>(work: () => Promise<R>) => Promise<R | undefined>;
  /** Whether a change waits for the save under way. */
  hasWaiting: () => boolean;
}

interface Waiting {
  work: () => Promise<unknown>;
  done: (result: unknown) => void;
}

/** One save at a time for a card; the controls stay usable, so focus never leaves them. */
export function useSaveQueue(): SaveQueue {
  const [saving, setSaving] = useState(false);
  const running = useRef(false);
  const waiting = useRef<Waiting | null>(null);

  const run = useCallback(<R,>(work: () => Promise<R>): Promise<R | undefined> => {
    return new Promise<R | undefined>((done) => {
      const job: Waiting = { work, done: done as (result: unknown) => void };
      if (running.current) {
        waiting.current?.done(undefined);
        waiting.current = job;
        return;
      }
      running.current = true;
      setSaving(true);
      void (async () => {
        let next: Waiting | null = job;
        while (next) {
          const current: Waiting = next;
          current.done(await current.work());
          next = waiting.current;
          waiting.current = null;
        }
        running.current = false;
        setSaving(false);
      })();
    });
  }, []);

  const hasWaiting = useCallback(() => waiting.current !== null, []);
  return useMemo(() => ({ saving, run, hasWaiting }), [saving, run, hasWaiting]);
}
