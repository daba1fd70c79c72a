// The wheel's frame step: the rotation eases towards its target, and the hubs' places on the
// ring give the hit targets that the pointer tests.
import type { HitTarget } from "../view/transform";
import type { WheelHub, WheelModel } from "./types";

export const CENTER_KEY = "__center__";
const MEMORY_HUB_REACH = 8;
const CENTER_REACH = 14;

export function hubRadius(count: number): number {
  return 7 + Math.min(9, 2.2 * Math.log2(1 + count));
}

/** Eases the drawn rotation towards its target. */
export function easeRotation(rotation: { current: number; target: number }, reduced: boolean): void {
  if (reduced) {
    rotation.current = rotation.target;
    return;
  }
  rotation.current += (rotation.target - rotation.current) * 0.12;
  if (Math.abs(rotation.target - rotation.current) < 0.0004) rotation.current = rotation.target;
}

export interface HubPlace {
  angle: number;
  cos: number;
  sin: number;
  x: number;
  y: number;
}

/** Where a hub sits on the ring of a W × H stage at the current rotation, in world units. */
export function hubPlace(hub: WheelHub, rotation: number, W: number, H: number): HubPlace {
  const angle = hub.angle + rotation;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const ring = 0.3 * Math.min(W, H);
  return { angle, cos, sin, x: W / 2 + ring * cos, y: H / 2 + ring * sin };
}

/** The hit targets of the wheel as drawn at this rotation; none without hubs. */
export function wheelTargets(wheel: WheelModel, rotation: number, W: number, H: number): HitTarget[] {
  const hubs = wheel.hubs;
  if (!hubs.length) return [];
  const memoryLevel = hubs[0].kind === "memory";
  const targets: HitTarget[] = hubs.map((hub) => {
    const { x, y } = hubPlace(hub, rotation, W, H);
    const radius = memoryLevel ? MEMORY_HUB_REACH : hubRadius(hub.count) + 3;
    return { kind: "hub", hubKind: hub.kind, x, y, radius, label: hub.label, key: hub.key, node: hub.node };
  });
  targets.push({ kind: "center", x: W / 2, y: H / 2, radius: CENTER_REACH, key: CENTER_KEY });
  return targets;
}
