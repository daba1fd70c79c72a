// Colours of the graph canvas by theme, and the grey of a memory by its importance.
import { DEFAULT_IMPORTANCE } from "../../../api/requests";

export type CanvasTheme = "light" | "dark";

export interface GraphPalette {
  bg: string;
  bgEdge: string;
  hub: string;
  hubHalo: string;
  edge: string;
  label: string;
  labelDim: string;
  labelBg: string;
}

export const graphPalette: Record<CanvasTheme, GraphPalette> = {
  light: {
    bg: "#f5f4f1",
    bgEdge: "#e8e7e3",
    hub: "#111111",
    hubHalo: "rgba(17,17,17,.10)",
    edge: "#111111",
    label: "#2b2b29",
    labelDim: "#63635f",
    labelBg: "rgba(245,244,241,.88)",
  },
  dark: {
    bg: "#0b0b0a",
    bgEdge: "#000000",
    hub: "#f5f4f1",
    hubHalo: "rgba(245,244,241,.18)",
    edge: "#f5f4f1",
    label: "#d9d9d6",
    labelDim: "#8a8a85",
    labelBg: "rgba(13,13,12,.82)",
  },
};

/** The colour of the cloud's glow sprite. */
export const GLOW_COLOUR: Record<CanvasTheme, string> = {
  dark: "rgba(245,244,241,1)",
  light: "rgba(17,17,17,1)",
};

export function clampImportance(importance: number | null | undefined): number {
  return Math.min(10, Math.max(1, importance ?? DEFAULT_IMPORTANCE));
}

const GREY_RANGE: Record<CanvasTheme, [number, number]> = { dark: [107, 217], light: [154, 43] };

/** Brighter on dark, darker on light, for the more important memories. */
export function importanceGrey(importance: number | null | undefined, theme: CanvasTheme): string {
  const [from, to] = GREY_RANGE[theme];
  const v = Math.floor(from + ((clampImportance(importance) - 1) / 9) * (to - from) + 0.5);
  const hex = v.toString(16).padStart(2, "0");
  return "#" + hex + hex + hex;
}

export function pageTheme(root: Element): CanvasTheme {
  return root.getAttribute("data-theme") === "light" ? "light" : "dark";
}

export function canvasFontFamily(root: Element): string {
  const geist = getComputedStyle(root).getPropertyValue("--font-geist").trim();
  return (geist || "system-ui") + ", system-ui, sans-serif";
}
