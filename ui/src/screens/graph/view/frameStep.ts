// What one animation frame changes before anything is drawn: the cloud's physics tick, the fit
// to view, the frame statistics and the scene (drawn positions, pulses, ended effects); in the
// wheel, the rotation and the hit targets. The drawing that follows only reads.
import {
  easeRotation,
  wheelTargets,
  type CloudScene,
  type CloudSceneBuilder,
  type GraphModel,
  type WheelLayout,
  type WheelStage,
  type WheelTexts,
} from "../model";
import { fitToView } from "./transform";
import type { GraphUi } from "./uiState";

export function stepCloudFrame(
  model: GraphModel,
  ui: GraphUi,
  scenes: CloudSceneBuilder,
  t: number,
  W: number,
  H: number,
): CloudScene {
  const dragged = ui.pointer.node;
  model.tick(W, H, dragged);
  model.fitPending = fitToView(ui.fit, {
    view: model.view,
    pending: model.fitPending,
    nodes: model.graph.nodes,
    heat: model.graph.heat,
    W,
    H,
    reduced: model.reducedMotion,
    covered: ui.covered,
  });
  model.recordFrame(t);
  return scenes.build(
    model,
    { hovered: ui.hovered, selectedProject: ui.selectedProject, matches: ui.matches, dragged, legend: ui.covered.legend },
    t,
    W,
    H,
  );
}

/** Eases the rotation and lays the wheel out beside the panels; the drawing follows the layout. */
export function stepWheelFrame(
  model: GraphModel,
  ui: GraphUi,
  W: number,
  H: number,
  stage: WheelStage,
  texts: WheelTexts,
): WheelLayout {
  if (model.wheel.hubs.length) easeRotation(model.rotation, model.reducedMotion);
  const layout = stage.layout(model.wheel, model.rotation, W, H, ui.covered, texts);
  ui.wheelTargets = wheelTargets(layout);
  return layout;
}
