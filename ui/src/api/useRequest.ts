import { useCallback, useEffect, useRef, useState } from "react";
import { engineApi, type Api } from "./client";
import { useStorageMode } from "./StorageMode";

/** What a change ended with: null when the engine took it, the failure otherwise. */
export type ChangeResult = { failure: unknown } | null;

export interface Request<T> {
  /** undefined until the first reply. */
  data: T | undefined;
  /** The failure of the latest load; undefined while it runs and after a reply. */
  failure: unknown;
  loading: boolean;
  /** Loads again, dropping the reply of any load before; settles once the reply is applied or dropped. */
  reload: () => Promise<void>;
  /** Replaces the data shown, as a reply would. */
  setData: (update: (current: T | undefined) => T | undefined) => void;
  /**
   * Shows `next` at once and sends it; a failure puts back what the engine last gave or took,
   * unless a later change or reply has replaced the data meanwhile.
   */
  change: (next: T, send: (api: Api) => Promise<unknown>) => Promise<ChangeResult>;
}

/**
 * Data one screen reads from the engine under the current storage mode. `load` runs when the
 * screen shows and whenever it (memoised by the caller) or the mode changes; a newer load or the
 * screen's end aborts the request before, whose reply is then never applied.
 */
export function useRequest<T>(load: (api: Api) => Promise<T>): Request<T> {
  const mode = useStorageMode();
  const [data, setShown] = useState<T>();
  const [failure, setFailure] = useState<unknown>();
  const [loading, setLoading] = useState(true);
  const running = useRef<AbortController | null>(null);
  /** What the engine last gave or took, for a rollback. */
  const confirmed = useRef<T | undefined>(undefined);
  /** Counts the data replacements, so that a rollback never undoes a later one. */
  const version = useRef(0);

  const show = useCallback((next: T | undefined) => {
    version.current += 1;
    setShown(next);
  }, []);

  /** Starts a load and aborts the one before; settles once its reply is applied or dropped. */
  const run = useCallback((): Promise<void> => {
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    setLoading(true);
    setFailure(undefined);
    return load(engineApi(mode, controller.signal)).then(
      (reply) => {
        if (controller.signal.aborted) return;
        confirmed.current = reply;
        show(reply);
        setLoading(false);
      },
      (error: unknown) => {
        if (controller.signal.aborted) return;
        setFailure(error ?? new Error("request failed"));
        setLoading(false);
      },
    );
  }, [load, mode, show]);

  useEffect(() => {
    void run();
    return () => running.current?.abort();
  }, [run]);

  const setData = useCallback(
    (update: (current: T | undefined) => T | undefined) => {
      version.current += 1;
      setShown((current) => {
        const next = update(current);
        confirmed.current = next;
        return next;
      });
    },
    [],
  );

  const change = useCallback(
    async (next: T, send: (api: Api) => Promise<unknown>): Promise<ChangeResult> => {
      show(next);
      const mine = version.current;
      try {
        await send(engineApi(mode));
        confirmed.current = next;
        return null;
      } catch (error) {
        if (version.current === mine) show(confirmed.current);
        return { failure: error };
      }
    },
    [mode, show],
  );

  return { data, failure, loading, reload: run, setData, change };
}
