// The wheel's frame step: the rotation eases towards its target, the wheel is laid out in the
// space the panels leave, and the hubs' places give the hit targets that the pointer tests.
import type { CoveredStage, HitTarget } from "../view/transform";
import type { WheelModel } from "./types";
import { fitWheel, placeWheel, type WheelLayout, type WheelTexts } from "./wheelLayout";

export const CENTER_KEY = "__center__";
const MEMORY_HUB_REACH = 8;
const CENTER_REACH = 14;

/** Eases the drawn rotation towards its target. */
export function easeRotation(rotation: { current: number; target: number }, reduced: boolean): void {
  if (reduced) {
    rotation.current = rotation.target;
    return;
  }
  rotation.current += (rotation.target - rotation.current) * 0.12;
  if (Math.abs(rotation.target - rotation.current) < 0.0004) rotation.current = rotation.target;
}

/**
 * The wheel's place on the stage, fitted once for the level, the stage, the panels, the labels
 * and the rotation the wheel comes to rest at; each frame then lays the wheel out there at the
 * drawn rotation.
 */
export class WheelStage {
  private key: unknown[] = [];
  private fitted: WheelLayout | null = null;

  layout(
    wheel: WheelModel,
    rotation: { current: number; target: number },
    W: number,
    H: number,
    covered: CoveredStage | null,
    texts: WheelTexts,
  ): WheelLayout {
    const legend = covered?.legend;
    const key = [wheel, rotation.target, W, H, covered?.top, legend?.x, legend?.y, legend?.w, legend?.h, texts.key];
    if (!this.fitted || key.some((v, i) => v !== this.key[i])) {
      this.key = key;
      this.fitted = fitWheel(wheel, rotation.target, W, H, covered, texts);
    }
    const { cx, cy, m, room } = this.fitted;
    return rotation.current === rotation.target ? this.fitted : placeWheel(wheel, rotation.current, cx, cy, m, texts, room);
  }
}

/** The hit targets of the wheel as laid out; none without hubs. */
export function wheelTargets(layout: WheelLayout): HitTarget[] {
  if (!layout.hubs.length) return [];
  const targets: HitTarget[] = layout.hubs.map(({ hub, x, y, r }) => {
    const radius = layout.memoryLevel ? MEMORY_HUB_REACH : r + 3;
    return { kind: "hub", hubKind: hub.kind, x, y, radius, label: hub.label, key: hub.key, node: hub.node };
  });
  targets.push({ kind: "center", x: layout.cx, y: layout.cy, radius: CENTER_REACH, key: CENTER_KEY });
  return targets;
}
