// The one function that carries every request to the engine.
import { apiBase, apiToken } from "./bridge";

export type Tree = "/api" | "/cloud";
export type StorageMode = "local" | "cloud";

export const LOCAL_TREE: Tree = "/api";
export const CLOUD_TREE: Tree = "/cloud";
export const CLOUD_SESSION_EVENT = "vorlo-cloud-session";

/** Storage mode that picks the tree of modeApi; set by the frame whenever it applies a mode. */
export let requestMode: StorageMode = "local";

export function setRequestMode(mode: StorageMode): void {
  requestMode = mode;
}

/** An engine reply outside 2xx. */
export class ApiError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "ApiError";
    this.status = status;
  }
}

export interface RequestOptions {
  method?: string;
  body?: BodyInit | null;
  headers?: HeadersInit;
}

function errorMessage(value: unknown, status: number): string {
  if (value !== null && typeof value === "object") {
    const fields = value as Record<string, unknown>;
    for (const key of ["detail", "error", "message"]) {
      const field = fields[key];
      if (field !== undefined && field !== null && String(field) !== "") return String(field);
    }
  }
  return `Erreur ${status}`;
}

function parseBody(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/**
 * Sends a request to base + tree + path. Resolves with the parsed JSON, the raw text, or null for
 * an empty body; rejects with ApiError for a status outside 2xx, or with the network error itself.
 */
export async function apiRequest<T = unknown>(
  tree: Tree,
  path: string,
  options: RequestOptions = {},
): Promise<T> {
  const token = apiToken();
  const base = apiBase();
  const headers = new Headers({ "Content-Type": "application/json" });
  new Headers(options.headers).forEach((value, key) => headers.set(key, value));
  if (token !== "") headers.set("Authorization", `Bearer ${token}`);

  const reply = await fetch(base + tree + path, {
    method: options.method ?? "GET",
    body: options.body,
    headers,
  });

  if (tree !== LOCAL_TREE && requestMode === "cloud" && (reply.status === 401 || reply.status === 423)) {
    window.dispatchEvent(new CustomEvent(CLOUD_SESSION_EVENT, { detail: { status: reply.status } }));
  }

  const value = parseBody(await reply.text());
  if (reply.status < 200 || reply.status > 299) throw new ApiError(reply.status, errorMessage(value, reply.status));
  return value as T;
}

/** A request under the tree of the current storage mode. */
export function modeApi<T = unknown>(path: string, options?: RequestOptions): Promise<T> {
  return apiRequest<T>(requestMode === "cloud" ? CLOUD_TREE : LOCAL_TREE, path, options);
}

/** A request to this computer's engine, whatever the mode. */
export function localApi<T = unknown>(path: string, options?: RequestOptions): Promise<T> {
  return apiRequest<T>(LOCAL_TREE, path, options);
}
