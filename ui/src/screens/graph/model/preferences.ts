// The stored layout choice and the reduced-motion preference.
import type { Layout } from "./types";

export const LAYOUT_KEY = "vorlo_graph_layout";

type Store = Pick<Storage, "getItem" | "setItem">;

export function readLayout(storage: Store | null | undefined): Layout {
  try {
    const value = storage?.getItem(LAYOUT_KEY);
    return value === "wheel" || value === "cloud" ? value : "cloud";
  } catch {
    return "cloud";
  }
}

export function saveLayout(storage: Store | null | undefined, layout: Layout): void {
  try {
    storage?.setItem(LAYOUT_KEY, layout);
  } catch {
    // Unsaved: the layout stays for this view only.
  }
}

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

type MatchMedia = (query: string) => MediaQueryList;

/** Reports the preference now and on every change; returns the function that stops following. */
export function followReducedMotion(
  matchMedia: MatchMedia | undefined,
  onChange: (reduced: boolean) => void,
): () => void {
  if (!matchMedia) {
    onChange(false);
    return () => {};
  }
  const query = matchMedia(REDUCED_MOTION_QUERY);
  const listener = (e: MediaQueryListEvent) => onChange(e.matches);
  onChange(query.matches);
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}
