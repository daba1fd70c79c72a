import type { HTMLAttributes } from "react";
import { cx } from "./cx";

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: "neutral" | "muted";
}

export function Badge({ tone = "neutral", className, ...rest }: BadgeProps) {
  return <span className={cx("k-badge", tone === "muted" && "k-badge--muted", className)} {...rest} />;
}
