import { useCallback } from "react";
import type { Api } from "../../api/client";
import { useRequest } from "../../api/useRequest";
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
  change: (next: T, post: (api: Api) => Promise<unknown>) => Promise<ChangeOutcome>;
}

/** A change that a later one replaced before it ran. */
const REPLACED = Symbol("replaced");

/**
 * One setting of a card: loaded when the card is shown, and again only when `load` (memoised by
 * the caller) changes; changed optimistically.
 */
export function useSetting<T>(load: (api: Api) => Promise<T>): Setting<T> {
  const request = useRequest(load);
  const queue = useSaveQueue();
  const { change: send } = request;

  const change = useCallback(
    async (next: T, post: (api: Api) => Promise<unknown>): Promise<ChangeOutcome> => {
      const result = await send(next, async (api) => {
        const outcome = await queue.run(() => post(api).then(() => null, (failure: unknown) => ({ failure })));
        if (outcome === undefined) throw REPLACED;
        if (outcome !== null) throw outcome.failure;
      });
      return result?.failure === REPLACED ? undefined : result;
    },
    [send, queue],
  );

  return {
    value: request.data,
    loadFailed: request.failure !== undefined,
    saving: queue.saving,
    reload: request.reload,
    change,
  };
}
