// The wheel: a radial hierarchy browsed level by level (themes, projects, tags, memories).
import { GRAPH_THEMES, importanceOf, projectOf, themeLabel, themeOf } from "./themes";
import type { GraphReply, GraphReplyNode, Lang, WheelHub, WheelKind, WheelModel, WheelStep } from "./types";

export const NO_PROJECT_KEY = "(sans projet)";
export const NO_TAG_KEY = "(sans étiquette)";
export const WHEEL_LEAVES = 12;

export const WHEEL_TEXTS = {
  memory: { fr: "Mémoire", en: "Memory" },
  noProject: { fr: "(sans projet)", en: "(no project)" },
  noTag: { fr: "(sans étiquette)", en: "(no tag)" },
} as const;

export interface WheelInput {
  data: GraphReply | null;
  path: readonly WheelStep[];
  density: number;
  activeProject: string;
  lang: Lang;
}

/** Most important first; the sort is stable, so ties keep the reply order. */
function byImportance(nodes: readonly GraphReplyNode[]): GraphReplyNode[] {
  return [...nodes].sort((a, b) => importanceOf(b) - importanceOf(a));
}

function tagsOf(node: GraphReplyNode): string[] {
  return [...new Set(node.tags ?? [])];
}

interface Group {
  key: string;
  label: string;
  members: GraphReplyNode[];
}

/** Groups in order of first appearance; a memory may fall into several groups. */
function groupBy(
  nodes: readonly GraphReplyNode[],
  keys: (n: GraphReplyNode) => string[],
  label: (key: string) => string,
): Group[] {
  const groups = new Map<string, Group>();
  for (const node of nodes) {
    for (const key of keys(node)) {
      let g = groups.get(key);
      if (!g) groups.set(key, (g = { key, label: label(key), members: [] }));
      g.members.push(node);
    }
  }
  return [...groups.values()];
}

function hubsOf(kind: WheelKind, groups: Group[]): Omit<WheelHub, "angle">[] {
  return groups.map((g) => ({
    kind,
    key: g.key,
    label: g.label,
    count: g.members.length,
    leaves: byImportance(g.members).slice(0, WHEEL_LEAVES),
  }));
}

export function buildWheel({ data, path, density, activeProject, lang }: WheelInput): WheelModel {
  const shown = (data?.nodes ?? []).filter((n) => importanceOf(n) >= density);
  const noProject = WHEEL_TEXTS.noProject[lang];
  const projectKey = (n: GraphReplyNode) => projectOf(n) || NO_PROJECT_KEY;
  let centerLabel = activeProject || WHEEL_TEXTS.memory[lang];
  let hubs: Omit<WheelHub, "angle">[];

  const [themeStep, projectStep, tagStep] = path;
  if (!themeStep) {
    const groups = groupBy(shown, (n) => [themeOf(n.project)], (k) => themeLabel(k, lang));
    const order = GRAPH_THEMES.map((t) => t.key);
    groups.sort((a, b) => order.indexOf(a.key) - order.indexOf(b.key));
    hubs = hubsOf("theme", groups);
  } else {
    const ofTheme = shown.filter((n) => themeOf(n.project) === themeStep.key);
    if (!projectStep) {
      centerLabel = themeLabel(themeStep.key, lang);
      const label = (k: string) => (k === NO_PROJECT_KEY ? noProject : k);
      hubs = hubsOf("project", groupBy(ofTheme, (n) => [projectKey(n)], label));
    } else {
      const ofProject = ofTheme.filter((n) => projectKey(n) === projectStep.key);
      if (!tagStep) {
        centerLabel = projectStep.key === NO_PROJECT_KEY ? noProject : projectStep.key;
        const keys = (n: GraphReplyNode) => {
          const tags = tagsOf(n);
          return tags.length ? tags : [NO_TAG_KEY];
        };
        const label = (k: string) => (k === NO_TAG_KEY ? WHEEL_TEXTS.noTag[lang] : "#" + k);
        hubs = hubsOf("tag", groupBy(ofProject, keys, label));
      } else {
        centerLabel = tagStep.label;
        const tagged = ofProject.filter((n) => {
          const tags = tagsOf(n);
          return tagStep.key === NO_TAG_KEY ? tags.length === 0 : tags.includes(tagStep.key);
        });
        hubs = byImportance(tagged).map((node) => ({
          kind: "memory" as const,
          key: node.id,
          label: node.label,
          count: 0,
          leaves: [],
          node,
        }));
      }
    }
  }

  hubs.sort((a, b) => b.count - a.count || a.label.localeCompare(b.label));
  const n = hubs.length;
  return {
    centerLabel,
    hubs: hubs.map((hub, i) => ({ ...hub, angle: (2 * Math.PI * i) / n - Math.PI / 2 })),
  };
}
