import type { CSSProperties } from "react";

export interface SkeletonProps {
  height?: number | string;
  width?: number | string;
  radius?: number | string;
  style?: CSSProperties;
}

export function Skeleton({ height = 14, width = "100%", radius = 8, style }: SkeletonProps) {
  return <div className="sk" style={{ height, width, borderRadius: radius, ...style }} />;
}

export function SkeletonCard() {
  return (
    <div className="k-skeleton-card">
      <Skeleton height={13} width="92%" />
      <Skeleton height={13} width="68%" />
      <Skeleton height={11} width={90} radius={6} style={{ marginTop: 2 }} />
    </div>
  );
}
