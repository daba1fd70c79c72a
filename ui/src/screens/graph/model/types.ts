// Shapes shared by the graph's data, layouts and live updates.

export type Lang = "fr" | "en";
export type Layout = "cloud" | "wheel";

/** A memory as the engine's graph reply gives it. */
export interface GraphReplyNode {
  id: string;
  label: string;
  content?: string;
  project?: string | null;
  type?: string;
  importance?: number | null;
  tags?: string[] | null;
  created_at?: string;
}

export interface GraphReplyEdge {
  source: string;
  target: string;
}

export interface GraphReply {
  nodes: GraphReplyNode[];
  edges: GraphReplyEdge[];
}

/** One shown memory with its layout state. */
export interface GraphNode extends GraphReplyNode {
  x: number;
  y: number;
  vx: number;
  vy: number;
  r: number;
  theme: string;
  deg: number;
  phase: number;
  idx: number;
  sx: number;
  sy: number;
}

export interface GraphEdge {
  source: GraphNode;
  target: GraphNode;
}

export interface Point {
  x: number;
  y: number;
}

export interface LegendEntry {
  name: string;
  count: number;
}

export interface ProjectPlace {
  ti: number;
  wi: number;
  wc: number;
}

export interface Placement {
  /** Theme keys present, in table order. */
  themes: string[];
  projects: Map<string, ProjectPlace>;
}

export type WheelKind = "theme" | "project" | "tag" | "memory";

export interface WheelStep {
  kind: WheelKind;
  key: string;
  label: string;
}

export interface WheelHub {
  kind: WheelKind;
  key: string;
  label: string;
  count: number;
  leaves: GraphReplyNode[];
  angle: number;
  node?: GraphReplyNode;
}

export interface WheelModel {
  centerLabel: string;
  hubs: WheelHub[];
}

/** An ambient pulse on a slot: an edge index, or edge count + node index for a spoke. */
export interface Pulse {
  edge: number;
  start: number;
  dur: number;
  reverse: boolean;
}

export interface RecallEvent {
  t0: number;
  ids: string[];
  kind: string;
}

export interface ActivityNotice {
  kind: string;
  count: number;
}

/** Time source in milliseconds (monotonic, the same clock the drawing uses). */
export type Clock = () => number;
/** Uniform random numbers in [0, 1). */
export type Random = () => number;

export type { Scheduler } from "../../../api/poll";

/** Sends a GET to the engine under the current mode's tree and resolves with the reply. */
export type GraphRequest = (path: string) => Promise<unknown>;
