// Cost of the cloud's tick, the graph build and the wheel on a store of 1,000 memories.
import { bench, describe } from "vitest";
import { seededRandom } from "./fakes";
import { forceTick, shouldTick } from "./force";
import { buildGraph, createGraphState } from "./graphState";
import type { GraphReply, GraphReplyNode } from "./types";
import { buildWheel } from "./wheel";

const STAGE = { w: 1440, h: 900 };
const PROJECTS = [
  "vorlo", "linux-config", "rust-learning", "macbook", "gaming-pc", "nas", "marathon", "gym",
  "health-notes", "appartement-lyon", "maison", "budget", "crypto", "retraite", "famille",
  "travel-japan", "cooking", "books", "music", "seo-client", "saas-app", "newsletter",
  "freelance", "marketing", "", "", "misc", "ideas", "garden", "photography",
];
const TAGS = ["todo", "decision", "idea", "bug", "config", "reference", "people", "plan"];

function store(n: number): GraphReply {
  const random = seededRandom(42);
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const nodes: GraphReplyNode[] = [];
  for (let i = 0; i < n; i++) {
    nodes.push({
      id: "m" + i,
      label: "memory " + i,
      project: pick(PROJECTS),
      importance: 1 + Math.floor(random() * 10),
      tags: random() < 0.2 ? [] : [pick(TAGS), pick(TAGS)],
      content: "",
      type: "note",
      created_at: "2026-12-01T10:00:00Z",
    });
  }
  // About 1.5 links a memory, four in five within its project.
  const edges = [];
  const byProject = new Map<string, GraphReplyNode[]>();
  for (const node of nodes) byProject.set(node.project!, [...(byProject.get(node.project!) ?? []), node]);
  for (let i = 0; i < n * 1.5; i++) {
    const a = pick(nodes);
    const b = random() < 0.8 ? pick(byProject.get(a.project!)!) : pick(nodes);
    if (a !== b) edges.push({ source: a.id, target: b.id });
  }
  return { nodes, edges };
}

const data = store(1000);
const env = () => ({ now: 0, random: seededRandom(7), stage: STAGE });

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Median and p95 of every tick of a full cooling run, from a fresh build to rest.
{
  const state = createGraphState();
  buildGraph(state, data, 1, false, env());
  const random = seededRandom(3);
  const times: number[] = [];
  while (shouldTick(state)) {
    const t0 = performance.now();
    forceTick(state, { W: STAGE.w, H: STAGE.h, random });
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  console.log(
    `forceTick, 1,000 memories, ${data.edges.length} links, ${times.length} ticks: ` +
      `median ${percentile(times, 50).toFixed(3)} ms, p95 ${percentile(times, 95).toFixed(3)} ms`,
  );
}

describe("graph of 1,000 memories", () => {
  const warm = createGraphState();
  buildGraph(warm, data, 1, false, env());

  bench("forceTick", () => {
    warm.heat = 1;
    forceTick(warm, { W: STAGE.w, H: STAGE.h, random: Math.random });
  });

  bench("buildGraph", () => {
    buildGraph(createGraphState(), data, 1, false, env());
  });

  bench("buildWheel, theme level", () => {
    buildWheel({ data, path: [], density: 1, activeProject: "", lang: "fr" });
  });

  bench("buildWheel, tag level", () => {
    buildWheel({
      data,
      path: [
        { kind: "theme", key: "info", label: "Informatique" },
        { kind: "project", key: "vorlo", label: "vorlo" },
      ],
      density: 1,
      activeProject: "",
      lang: "fr",
    });
  });
});
