import type { CSSProperties } from "react";

export interface AppLogoProps {
  width?: number | string;
  height?: number | string;
  color?: string;
  style?: CSSProperties;
}

/** The product mark: an open triangle drawn as two strokes. */
export function AppLogo({ width = 30, height = 26, color = "currentColor", style }: AppLogoProps) {
  return (
    <svg
      width={width}
      height={height}
      viewBox="820 990 2460 2130"
      aria-hidden="true"
      focusable="false"
      style={{ display: "block", flexShrink: 0, ...style }}
    >
      <path fill={color} d="M1950 990H2200L3280 2860L3130 3120Z" />
      <path fill={color} d="M1830 1190L1975 1440L1260 2680H2700L2950 3120H820Z" />
    </svg>
  );
}
