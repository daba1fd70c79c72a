// What one animation frame changes before anything is drawn: the cloud's physics tick, the fit
// to view, the frame statistics and the scene (drawn positions, pulses, ended effects); in the
// wheel, the rotation and the hit targets. The drawing that follows only reads.
import { easeRotation, wheelTargets, type CloudScene, type CloudSceneBuilder, type GraphModel } from "../model";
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
    { hovered: ui.hovered, selectedProject: ui.selectedProject, matches: ui.matches, dragged },
    t,
    W,
    H,
  );
}

export function stepWheelFrame(model: GraphModel, ui: GraphUi, W: number, H: number): void {
  if (model.wheel.hubs.length) easeRotation(model.rotation, model.reducedMotion);
  ui.wheelTargets = wheelTargets(model.wheel, model.rotation.current, W, H);
}
