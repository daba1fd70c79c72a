// Where each project sits: themes on a ring, a theme's projects on a small circle around it.
import { GRAPH_THEMES, themeOf } from "./themes";
import type { GraphReplyNode, Placement, Point } from "./types";

export function computePlacement(nodes: readonly GraphReplyNode[]): Placement {
  const names = [...new Set(nodes.map((n) => n.project).filter((p): p is string => !!p))];
  names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const byTheme = new Map<string, string[]>();
  for (const name of names) {
    const theme = themeOf(name);
    const list = byTheme.get(theme);
    if (list) list.push(name);
    else byTheme.set(theme, [name]);
  }
  const themes = GRAPH_THEMES.map((t) => t.key).filter((k) => byTheme.has(k));
  const projects = new Map<string, { ti: number; wi: number; wc: number }>();
  themes.forEach((theme, ti) => {
    const list = byTheme.get(theme)!;
    list.forEach((name, wi) => projects.set(name, { ti, wi, wc: list.length }));
  });
  return { themes, projects };
}

const RING = 0.3;
const MAX_STRETCH = 1.7;

export function projectAnchor(
  placement: Placement,
  project: string | null | undefined,
  W: number,
  H: number,
): Point {
  const T = placement.themes.length;
  const place = project ? placement.projects.get(project) : undefined;
  if (!place || T === 0) return { x: W / 2, y: H / 2 };
  const m = Math.min(W, H);
  const R = T > 1 ? RING * m : 0;
  const theta = (2 * Math.PI * place.ti) / T - Math.PI / 2;
  const stretch = Math.min(MAX_STRETCH, Math.max(1, W / H));
  const x = W / 2 + R * stretch * Math.cos(theta);
  const y = H / 2 + R * Math.sin(theta);
  if (place.wc <= 1) return { x, y };
  const rho = m * Math.min(0.17, 0.05 + 0.016 * place.wc);
  const phi = (2 * Math.PI * place.wi) / place.wc;
  return { x: x + rho * Math.cos(phi), y: y + rho * Math.sin(phi) };
}
