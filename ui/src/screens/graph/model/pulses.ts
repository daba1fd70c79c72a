// Ambient pulses: short lights running along links and spokes of the cloud.
import { projectOf } from "./themes";
import type { GraphEdge, GraphNode, Pulse, Random } from "./types";

export const LOW_POWER_MAX_PULSES = 16;

export function maxPulses(slotCount: number, lowPower: boolean): number {
  if (lowPower) return LOW_POWER_MAX_PULSES;
  return Math.min(40, 10 + Math.round(slotCount / 80));
}

export interface PulseFocus {
  /** The hovered memory's id. */
  hovered?: string | null;
  /** The project chosen in the filter (empty for none). */
  selectedProject?: string | null;
}

export interface PulseEnv extends PulseFocus {
  now: number;
  random: Random;
  lowPower: boolean;
}

/**
 * Keeps the pulse list of the frame: drops the ended pulses and spawns new ones. Slots 0..E-1
 * are the edges, slot E+i the spoke of node i. Holds the cached default focus list.
 */
export class PulseSpawner {
  pulses: Pulse[] = [];
  private cachedEdges: readonly GraphEdge[] | null = null;
  private cachedCount = -1;
  private cachedDefault: number[] = [];

  private defaultSlots(edges: readonly GraphEdge[], nodes: readonly GraphNode[]): number[] {
    if (edges !== this.cachedEdges || nodes.length !== this.cachedCount) {
      const slots: number[] = [];
      edges.forEach((e, i) => {
        if (projectOf(e.source) === projectOf(e.target)) slots.push(i);
      });
      for (let i = 0; i < nodes.length; i++) slots.push(edges.length + i);
      this.cachedEdges = edges;
      this.cachedCount = nodes.length;
      this.cachedDefault = slots;
    }
    return this.cachedDefault;
  }

  focusSlots(edges: readonly GraphEdge[], nodes: readonly GraphNode[], focus: PulseFocus): number[] {
    const E = edges.length;
    if (focus.hovered != null) {
      const slots: number[] = [];
      edges.forEach((e, i) => {
        if (e.source.id === focus.hovered || e.target.id === focus.hovered) slots.push(i);
      });
      const i = nodes.findIndex((n) => n.id === focus.hovered);
      if (i >= 0) slots.push(E + i);
      return slots;
    }
    if (focus.selectedProject) {
      const slots: number[] = [];
      nodes.forEach((n, i) => {
        if (projectOf(n) === focus.selectedProject) slots.push(E + i);
      });
      return slots;
    }
    return this.defaultSlots(edges, nodes);
  }

  spawn(edges: readonly GraphEdge[], nodes: readonly GraphNode[], env: PulseEnv): Pulse[] {
    const { now, random } = env;
    this.pulses = this.pulses.filter((p) => now - p.start < p.dur);
    const total = edges.length + nodes.length;
    if (total === 0) return this.pulses;
    const focused = env.hovered != null || !!env.selectedProject;
    const focus = this.focusSlots(edges, nodes, env);
    const max = maxPulses(total, env.lowPower);
    let budget = focused ? 2 : 0.5;
    while (this.pulses.length < max && budget > 0) {
      if (random() > budget) break;
      budget -= 1;
      const slot = focus.length
        ? focus[Math.floor(random() * focus.length)]
        : Math.floor(random() * total);
      const dur = 900 + 1400 * random();
      this.pulses.push({ edge: slot, start: now, dur, reverse: random() < 0.5 });
    }
    return this.pulses;
  }
}
