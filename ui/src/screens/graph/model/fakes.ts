// Test doubles: a manual clock with its timers, a seeded random source and a scripted engine.
import { GraphModel } from "./graphModel";
import type { GraphReply, GraphReplyNode, Scheduler } from "./types";

export const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class ManualTime {
  now = 0;
  private timers: { at: number; fn: () => void; id: number }[] = [];
  private nextId = 1;
  readonly clock = () => this.now;
  readonly scheduler: Scheduler = {
    setTimeout: (fn, ms) => {
      const id = this.nextId++;
      this.timers.push({ at: this.now + ms, fn, id });
      return id;
    },
    clearTimeout: (id) => {
      this.timers = this.timers.filter((t) => t.id !== id);
    },
  };

  /** Runs every timer due within ms, in time order, letting promises settle after each. */
  async advance(ms: number): Promise<void> {
    const end = this.now + ms;
    await flush();
    for (;;) {
      const due = this.timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.timers = this.timers.filter((t) => t !== due);
      this.now = due.at;
      due.fn();
      await flush();
    }
    this.now = end;
  }
}

/** Deterministic uniform numbers in [0, 1). */
export function seededRandom(seed = 1): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

type Handler = (path: string) => unknown;

/** Answers requests by path prefix; a handler may throw or return a promise. */
export class FakeEngine {
  readonly calls: string[] = [];
  private routes: [string, Handler][] = [];

  on(prefix: string, handler: Handler): this {
    this.routes = this.routes.filter(([p]) => p !== prefix);
    this.routes.push([prefix, handler]);
    return this;
  }

  readonly request = async (path: string): Promise<unknown> => {
    this.calls.push(path);
    const route = this.routes.find(([prefix]) => path.startsWith(prefix));
    if (!route) throw new TypeError("Failed to fetch");
    return route[1](path);
  };

  count(prefix: string): number {
    return this.calls.filter((c) => c.startsWith(prefix)).length;
  }
}

export function memory(id: string, project: string, importance?: number, tags?: string[]): GraphReplyNode {
  return { id, label: "memory " + id, project, importance, tags, content: "", type: "note" };
}

export function reply(nodes: GraphReplyNode[], edges: [string, string][] = []): GraphReply {
  return { nodes, edges: edges.map(([source, target]) => ({ source, target })) };
}

/** A model of an 800 × 600 stage that has loaded the given graph; it has no timers. */
export async function loadedModel(graph: GraphReply, seed = 1): Promise<GraphModel> {
  const model = new GraphModel({
    request: async (path) => (path.startsWith("/memory/graph") ? graph : { total: graph.nodes.length }),
    random: seededRandom(seed),
    clock: () => 0,
    scheduler: { setTimeout: () => 0, clearTimeout: () => {} },
    isVisible: () => false,
    storage: null,
    stageSize: () => ({ w: 800, h: 600 }),
  });
  await model.loadGraph();
  return model;
}
