import { useCallback, useEffect, useRef, useState } from "react";
import { useSaveQueue } from "./useSaveQueue";

/** The outcome of a change: null when saved, the failure otherwise, undefined when a later change replaced it first. */
export type ChangeOutcome = { failure: unknown } | null | undefined;

export interface Setting<T> {
  /** undefined until loaded (and after a load failure). */
  value: T | undefined;
  loadFailed: boolean;
  saving: boolean;
  /** Loads the value again after a failed load. */
  reload: () => void;
  /**
   * Shows `next` at once and saves it with `post`, after the save under way if there is one. A
   * failure puts back the last saved value, unless another change waits.
   */
  change: (next: T, post: () => Promise<unknown>) => Promise<ChangeOutcome>;
}

/** One setting of a card: loaded once when the card is shown, changed optimistically. */
export function useSetting<T>(load: () => Promise<T>): Setting<T> {
  const [value, setValue] = useState<T>();
  const [loadFailed, setLoadFailed] = useState(false);
  const saved = useRef<T>(undefined);
  const first = useRef(load);
  const queue = useSaveQueue();

  const reload = useCallback(() => {
    setLoadFailed(false);
    first.current().then(
      (loaded) => {
        saved.current = loaded;
        setValue(loaded);
      },
      () => setLoadFailed(true),
    );
  }, []);

  useEffect(reload, [reload]);

  const change = useCallback(
    (next: T, post: () => Promise<unknown>) => {
      setValue(next);
      return queue.run<ChangeOutcome>(async () => {
        try {
          await post();
          saved.current = next;
          return null;
        } catch (failure) {
          if (!queue.hasWaiting()) setValue(saved.current);
          return { failure };
        }
      });
    },
    [queue],
  );

  return { value, loadFailed, saving: queue.saving, reload, change };
}
