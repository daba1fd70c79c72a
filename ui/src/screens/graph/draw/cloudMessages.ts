// What the page and the cloud's drawing thread say to each other.
import type { CanvasTheme } from "./palette";
import type { WireFrame, WireGraph } from "./sceneWire";
import type { Lang } from "../model";

/** The style of a frame, less what the drawing thread makes itself (palette, glow sprite). */
export interface WireStyle {
  theme: CanvasTheme;
  font: string;
  lang: Lang;
  labelsOn: boolean;
  severalThemes: boolean;
}

export type ToCloudThread =
  | { kind: "size"; W: number; H: number; ratio: number }
  | { kind: "graph"; graph: WireGraph }
  | { kind: "frame"; frame: WireFrame; style: WireStyle };

/** A drawn frame, and how long its drawing took in milliseconds. */
export interface FromCloudThread {
  bitmap: ImageBitmap;
  ms: number;
}
