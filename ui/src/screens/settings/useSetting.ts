import { useCallback, useEffect, useRef, useState } from "react";

export interface Setting<T> {
  /** undefined until loaded (and after a load failure without a fallback). */
  value: T | undefined;
  loadFailed: boolean;
  saving: boolean;
  /**
   * Shows `next` at once and runs `post`; on failure puts `rollback` back. Resolves with null on
   * success, with the failure otherwise; does nothing (resolves undefined) while saving.
   */
  change: (next: T, rollback: T, post: () => Promise<unknown>) => Promise<{ failure: unknown } | null | undefined>;
}

/** One setting of a card: loaded once when the card is shown, changed optimistically. */
export function useSetting<T>(load: () => Promise<T>, loadFallback?: T): Setting<T> {
  const [value, setValue] = useState<T>();
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState(false);
  const busy = useRef(false);
  const first = useRef({ load, loadFallback });

  useEffect(() => {
    const { load, loadFallback } = first.current;
    load().then(setValue, () => {
      setLoadFailed(true);
      if (loadFallback !== undefined) setValue(loadFallback);
    });
  }, []);

  const change = useCallback(async (next: T, rollback: T, post: () => Promise<unknown>) => {
    if (busy.current) return undefined;
    busy.current = true;
    setValue(next);
    setSaving(true);
    try {
      await post();
      return null;
    } catch (failure) {
      setValue(rollback);
      return { failure };
    } finally {
      busy.current = false;
      setSaving(false);
    }
  }, []);

  return { value, loadFailed, saving, change };
}
