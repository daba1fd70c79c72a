// Theme classification of project names and the small per-memory numbers derived from data.
import { DEFAULT_IMPORTANCE } from "../../../api/requests";
import type { GraphReplyNode, Lang } from "./types";

export const GRAPH_THEMES: readonly { key: string; fr: string; en: string }[] = [
  { key: "sante", fr: "Santé", en: "Health" },
  { key: "immobilier", fr: "Immobilier", en: "Real estate" },
  { key: "finance", fr: "Finance", en: "Finance" },
  { key: "perso", fr: "Personnel", en: "Personal" },
  { key: "business", fr: "Business / Sites", en: "Business / Sites" },
  { key: "info", fr: "Informatique", en: "Tech" },
  { key: "divers", fr: "Divers", en: "Other" },
];

export const FALLBACK_THEME = "divers";

// Tried in this order; the first theme with a keyword inside the name wins.
export const THEME_KEYWORDS: readonly [string, readonly string[]][] = [
  ["sante", ["sante", "santé", "health", "medic", "fitness", "marathon", "running", "sport", "gym"]],
  ["immobilier", ["immobilier", "immo", "appartement", "maison"]],
  [
    "finance",
    [
      "trading", "trade", "budget", "assurance", "retraite", "futures", "bourse", "crypto",
      "argent", "banque", "finance", "finances", "money", "invest",
    ],
  ],
  [
    "perso",
    [
      "perso", "van-life", "vanlife", "voiture", "famille", "vie", "home", "family", "friends",
      "cooking", "recipe", "travel", "trip", "japan", "holiday", "reading", "books", "music",
      "gigs", "personal",
    ],
  ],
  [
    "business",
    [
      "seo", "streaming", "media", "client", "saas", "site", "freelance", "clients", "career",
      "newsletter", "consulting", "agency", "marketing",
    ],
  ],
  [
    "info",
    [
      "vorlo", "hyprland", "arch", "linux", "config", "macbook", "mac", "nas", "code", "gaming",
      "pc", "wallpaper", "-os", "os", "rust", "dev", "design system", "app", "software",
      "learning",
    ],
  ],
];

// Project names are few and asked for once per memory: remember each one's theme.
const themeCache = new Map<string, string>();

export function themeOf(project: string | null | undefined): string {
  if (!project) return FALLBACK_THEME;
  let theme = themeCache.get(project);
  if (theme === undefined) {
    const name = project.toLowerCase();
    const found = THEME_KEYWORDS.find(([, words]) => words.some((w) => name.includes(w)));
    theme = found ? found[0] : FALLBACK_THEME;
    themeCache.set(project, theme);
  }
  return theme;
}

export function themeLabel(key: string, lang: Lang): string {
  const theme = GRAPH_THEMES.find((t) => t.key === key);
  return theme ? theme[lang] : key;
}

/** A stable angle in [0, 6.282] from the UTF-16 code units of a text. */
export function phaseOf(s: string): number {
  let h = 0;
  for (let i = 0; i < s.length; i++) h = (Math.imul(31, h) + s.charCodeAt(i)) | 0;
  return ((h >>> 0) % 6283) / 1000;
}

export function importanceOf(node: Pick<GraphReplyNode, "importance">): number {
  return node.importance ?? DEFAULT_IMPORTANCE;
}

/** Memories without a project share the empty project value. */
export function projectOf(node: Pick<GraphReplyNode, "project">): string {
  return node.project || "";
}

export const HUB_RADIUS = 9;

export function nodeRadius(importance: number | null | undefined, hub = false): number {
  if (hub) return HUB_RADIUS;
  const i = Math.min(10, Math.max(1, importance ?? DEFAULT_IMPORTANCE));
  return 2.5 + (3.5 * (i - 1)) / 9;
}
