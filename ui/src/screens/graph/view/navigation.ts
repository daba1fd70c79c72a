// The wheel's path moves, the search matches and the project action, as plain functions.
import { themeLabel, themeOf, type GraphNode, type Lang, type WheelHub, type WheelStep } from "../model";
import type { HitTarget } from "./transform";

export type Activation =
  | { kind: "closeDrawer" }
  | { kind: "back" }
  | { kind: "open"; node: NonNullable<HitTarget["node"]> }
  | { kind: "path"; path: WheelStep[] };

/** What pressing a wheel target does, given the current path. */
export function activate(target: HitTarget | null, path: readonly WheelStep[]): Activation {
  if (!target) return { kind: "closeDrawer" };
  if (target.kind === "center") return { kind: "back" };
  if (target.hubKind === "memory" && target.node) return { kind: "open", node: target.node };
  const step: WheelStep = { kind: target.hubKind as WheelStep["kind"], key: target.key, label: target.label ?? target.key };
  return { kind: "path", path: [...path, step] };
}

/** One level up; null when already at the root. */
export function backPath(path: readonly WheelStep[]): WheelStep[] | null {
  return path.length ? path.slice(0, -1) : null;
}

/** The rotation target after turning by d hubs of the current level. */
export function rotateTarget(target: number, d: number, hubCount: number): number {
  return hubCount > 0 ? target + (d * 2 * Math.PI) / hubCount : target;
}

/** The wheel path of a project: its theme, then the project. */
export function projectPath(project: string, lang: Lang): WheelStep[] {
  const theme = themeOf(project);
  return [
    { kind: "theme", key: theme, label: themeLabel(theme, lang) },
    { kind: "project", key: project, label: project },
  ];
}

export const searchTerm = (text: string) => text.trim().toLowerCase();

const has = (text: string | null | undefined, q: string) => !!text && text.toLowerCase().includes(q);
const anyTag = (tags: readonly string[] | null | undefined, q: string) => !!tags?.some((t) => has(t, q));

/** Memory ids whose label, project or a tag holds q. */
export function cloudMatches(nodes: readonly GraphNode[], q: string): string[] {
  if (!q) return [];
  return nodes.filter((n) => has(n.label, q) || has(n.project, q) || anyTag(n.tags, q)).map((n) => n.id);
}

/** Hub keys whose label, memory tags or leaves hold q. */
export function wheelMatches(hubs: readonly WheelHub[], q: string): string[] {
  if (!q) return [];
  return hubs
    .filter(
      (h) =>
        has(h.label, q) ||
        (h.node ? anyTag(h.node.tags, q) : false) ||
        h.leaves.some((l) => has(l.label, q) || anyTag(l.tags, q)),
    )
    .map((h) => h.key);
}
