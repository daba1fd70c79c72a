// What the controls share with the drawing: focus, search, labels, pointer and the wheel's
// hit targets. Plain data, read by the frame loop and written by the handlers.
import type { GraphNode } from "../model";
import type { CoveredStage, FitState, HitTarget } from "./transform";

export interface PointerState {
  node: GraphNode | null;
  panning: boolean;
  lastX: number;
  lastY: number;
  moved: boolean;
}

export interface PinchState {
  active: boolean;
  dist: number;
  midX: number;
  midY: number;
}

export interface GraphUi {
  hovered: GraphNode | null;
  hoveredTarget: HitTarget | null;
  selectedProject: string | null;
  search: string;
  /** Memory ids in the cloud, hub keys in the wheel. */
  matches: Set<string>;
  labelsOn: boolean;
  pointer: PointerState;
  pinch: PinchState;
  pressedTarget: HitTarget | null;
  wheelTargets: HitTarget[];
  fit: FitState;
  /** Where the toolbar and the legend lie over the stage. */
  covered: CoveredStage;
}

export const idlePointer = (): PointerState => ({ node: null, panning: false, lastX: 0, lastY: 0, moved: false });

export function createGraphUi(): GraphUi {
  return {
    hovered: null,
    hoveredTarget: null,
    selectedProject: null,
    search: "",
    matches: new Set(),
    labelsOn: true,
    pointer: idlePointer(),
    pinch: { active: false, dist: 0, midX: 0, midY: 0 },
    pressedTarget: null,
    wheelTargets: [],
    fit: { target: null, last: null },
    covered: { top: 0, legend: null },
  };
}
