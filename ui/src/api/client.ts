// The one function that carries every request to the engine.
import { apiBase, apiToken } from "./bridge";

export type Tree = "/api" | "/cloud";
export type StorageMode = "local" | "cloud";

export const LOCAL_TREE: Tree = "/api";
export const CLOUD_TREE: Tree = "/cloud";
export const CLOUD_SESSION_EVENT = "vorlo-cloud-session";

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
  /** Aborts the request; the promise then rejects with the abort error. */
  signal?: AbortSignal;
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
    ...(options.signal ? { signal: options.signal } : {}),
  });

  if (tree === CLOUD_TREE && (reply.status === 401 || reply.status === 423)) {
    window.dispatchEvent(new CustomEvent(CLOUD_SESSION_EVENT, { detail: { status: reply.status } }));
  }

  const value = parseBody(await reply.text());
  if (reply.status < 200 || reply.status > 299) throw new ApiError(reply.status, errorMessage(value, reply.status));
  return value as T;
}

type Send = <T = unknown>(path: string, options?: RequestOptions) => Promise<T>;

/** The engine as one storage mode sees it; every request carries the signal when there is one. */
export interface Api {
  /** A request under the tree of the storage mode. */
  mode: Send;
  /** A request to this computer's engine, whatever the mode. */
  local: Send;
}

export function engineApi(mode: StorageMode, signal?: AbortSignal): Api {
  const tree = mode === "cloud" ? CLOUD_TREE : LOCAL_TREE;
  const withSignal = (options?: RequestOptions) => (signal ? { ...options, signal } : options);
  return {
    mode: (path, options) => apiRequest(tree, path, withSignal(options)),
    local: (path, options) => localApi(path, withSignal(options)),
  };
}

/** A request to this computer's engine, whatever the mode. */
export function localApi<T = unknown>(path: string, options?: RequestOptions): Promise<T> {
  return apiRequest<T>(LOCAL_TREE, path, options);
}
