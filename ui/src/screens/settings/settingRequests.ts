// The engine's settings endpoints, under the tree of the given mode.
import { ApiError, type Api } from "../../api/client";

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
export function postSetting(api: Api, path: string, body: Record<string, unknown>): Promise<unknown> {
  return api.mode(path, { method: "POST", body: JSON.stringify(body) });
}

export function getSetting<T>(api: Api, path: string): Promise<T> {
  return api.mode<T>(path);
}

/** The recall levels, their texts in the language the dashboard shows. */
export function getRetrieval(api: Api, lang: string): Promise<Retrieval> {
  return api.mode<Retrieval>(`/settings/retrieval?lang=${encodeURIComponent(lang)}`);
}

/** The engine's refusal message, or the given text for any other failure. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof ApiError ? failure.message : fallback;
}
