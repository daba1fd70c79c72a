// A cloud scene as messages for the drawing thread: the graph (what its passes read of the
// memories and links) once per rebuild, then each frame's scene with memories named by index.
// Reading both back gives a scene that draws exactly as the original.
import type { CloudScene, GraphEdge, GraphNode, RecallPiece } from "../model";

/** What the passes and the labels read of a memory. */
export type WireNode = Pick<GraphNode, "id" | "label" | "project" | "importance" | "deg" | "r" | "idx">;

export interface WireGraph {
  nodes: WireNode[];
  /** Source and target index of each link. */
  links: Int32Array;
}

type WireRecall =
  | Extract<RecallPiece, { kind: "coreToHub" }>
  | (Omit<Extract<RecallPiece, { kind: "hubToMemory" }>, "node"> & { node: number })
  | (Omit<Extract<RecallPiece, { kind: "link" }>, "from" | "to"> & { from: number; to: number })
  | (Omit<Extract<RecallPiece, { kind: "memoryToCore" }>, "node"> & { node: number });

type Copied = "px" | "py" | "lit" | "glowR" | "glowA" | "discR" | "discColour" | "discA" | "highlighted";
type Referencing = "nodes" | "edges" | "hovered" | "linked" | "matches" | "centres" | "recall";

export type WireFrame = Omit<CloudScene, Referencing> & {
  hovered: number;
  linked: string[] | null;
  matches: string[];
  centres: [string, { x: number; y: number; n: number }][];
  recall: WireRecall[];
};

const COPIED: readonly Copied[] = ["px", "py", "lit", "glowR", "glowA", "discR", "discColour", "discA", "highlighted"];

export function wireGraph(nodes: readonly GraphNode[], edges: readonly GraphEdge[]): WireGraph {
  const links = new Int32Array(2 * edges.length);
  edges.forEach((e, i) => {
    links[2 * i] = e.source.idx;
    links[2 * i + 1] = e.target.idx;
  });
  return {
    nodes: nodes.map(({ id, label, project, importance, deg, r, idx }) => ({ id, label, project, importance, deg, r, idx })),
    links,
  };
}

function wireRecall(piece: RecallPiece): WireRecall {
  switch (piece.kind) {
    case "coreToHub":
      return { ...piece };
    case "link":
      return { ...piece, from: piece.from.idx, to: piece.to.idx };
    default:
      return { ...piece, node: piece.node.idx };
  }
}

/** The frame's message and the buffers it hands over (copies: the scene keeps its own). */
export function wireFrame(scene: CloudScene): { frame: WireFrame; transfer: ArrayBuffer[] } {
  const n = scene.nodes.length;
  const { nodes: _nodes, edges: _edges, hovered, linked, matches, centres, recall, ...rest } = scene;
  const frame: WireFrame = {
    ...rest,
    view: { ...scene.view },
    hovered: hovered ? hovered.idx : -1,
    linked: linked ? [...linked] : null,
    matches: [...matches],
    centres: [...centres].map(([p, c]) => [p, { ...c }]),
    recall: recall.map(wireRecall),
  };
  const transfer: ArrayBuffer[] = [];
  for (const key of COPIED) {
    const copy = scene[key].slice(0, n);
    (frame[key] as typeof copy) = copy;
    transfer.push(copy.buffer);
  }
  return { frame, transfer };
}

/** The memories and links of a wired graph, linked to each other as the passes expect. */
export function readGraph(graph: WireGraph): { nodes: GraphNode[]; edges: GraphEdge[] } {
  const nodes = graph.nodes.map((n) => ({ ...n }) as GraphNode);
  const edges: GraphEdge[] = [];
  for (let i = 0; i + 1 < graph.links.length; i += 2) {
    edges.push({ source: nodes[graph.links[i]], target: nodes[graph.links[i + 1]] });
  }
  return { nodes, edges };
}

export function readScene(frame: WireFrame, graph: { nodes: GraphNode[]; edges: GraphEdge[] }): CloudScene {
  const { nodes, edges } = graph;
  const recall = frame.recall.map((piece): RecallPiece => {
    switch (piece.kind) {
      case "coreToHub":
        return piece;
      case "link":
        return { ...piece, from: nodes[piece.from], to: nodes[piece.to] };
      default:
        return { ...piece, node: nodes[piece.node] };
    }
  });
  return {
    ...frame,
    nodes,
    edges,
    hovered: frame.hovered >= 0 ? nodes[frame.hovered] : null,
    linked: frame.linked ? new Set(frame.linked) : undefined,
    matches: new Set(frame.matches),
    centres: new Map(frame.centres),
    recall,
  };
}
