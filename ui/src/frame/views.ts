import type { Label } from "../i18n/lang";

export type ViewKey = "dashboard" | "memory" | "graph" | "plans" | "setup" | "settings" | "cloud";

export const VIEW_TITLES: Record<ViewKey, Label> = {
  dashboard: { fr: "Tableau de bord", en: "Dashboard" },
  graph: { fr: "Graphe", en: "Graph" },
  memory: { fr: "Mémoire", en: "Memory" },
  plans: { fr: "Suivi", en: "Plans" },
  setup: { fr: "Connecter une IA", en: "Connect an AI" },
  settings: { fr: "Réglages", en: "Settings" },
  cloud: { fr: "Vorlo Cloud", en: "Vorlo Cloud" },
};

/** Views that show the header above the body. */
export const HEADER_VIEWS: ViewKey[] = ["graph"];

export type NavIconKind = "home" | "list" | "graph" | "plans" | "setup" | "settings" | "cloud" | "more";

export interface NavEntry {
  key: ViewKey;
  label: Label;
  icon: NavIconKind;
}

export const NAV_MAIN: NavEntry[] = [
  { key: "dashboard", label: { fr: "Accueil", en: "Home" }, icon: "home" },
  { key: "memory", label: { fr: "Souvenirs", en: "Memories" }, icon: "list" },
  { key: "graph", label: { fr: "Graphe", en: "Graph" }, icon: "graph" },
  { key: "plans", label: { fr: "Suivi", en: "Plans" }, icon: "plans" },
  { key: "setup", label: { fr: "Connecter une IA", en: "Connect an AI" }, icon: "setup" },
];

export const NAV_FOOT: NavEntry[] = [
  { key: "settings", label: { fr: "Réglages", en: "Settings" }, icon: "settings" },
  { key: "cloud", label: { fr: "Vorlo Cloud", en: "Vorlo Cloud" }, icon: "cloud" },
];

/** How many NAV_MAIN entries the narrow-screen bar shows as tabs. */
export const NAV_TABS = 4;

export function windowTitle(view: ViewKey, lang: string): string {
  const title = VIEW_TITLES[view];
  return `${lang === "fr" ? title.fr : title.en} · Vorlo`;
}
