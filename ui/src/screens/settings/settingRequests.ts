// The engine's settings endpoints, under the tree of the current mode.
import { ApiError, modeApi } from "../../api/client";

export interface RecallLevel {
  label?: string;
  desc?: string;
  tokens?: number | string;
}

export interface Retrieval {
  level: string;
  order: string[];
  levels: Record<string, RecallLevel>;
  editable?: boolean;
}

/** POSTs a one-key JSON body; resolves on any 2xx, whatever the reply holds. */
export function postSetting(path: string, body: Record<string, unknown>): Promise<unknown> {
  return modeApi(path, { method: "POST", body: JSON.stringify(body) });
}

export function getSetting<T>(path: string): Promise<T> {
  return modeApi<T>(path);
}

export function getRetrieval(): Promise<Retrieval> {
  return modeApi<Retrieval>("/settings/retrieval");
}

/** The engine's refusal message, or the given text for any other failure. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof ApiError ? failure.message : fallback;
}
