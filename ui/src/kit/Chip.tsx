import type { ReactNode } from "react";
import { cx } from "./cx";

export interface ChipProps {
  active?: boolean;
  onClick?: () => void;
  children?: ReactNode;
  /** Tooltip, for a chip whose text may be cut. */
  title?: string;
}

export function Chip({ active = false, onClick, children, title }: ChipProps) {
  return (
    <button type="button" className={cx("k-chip", active && "k-chip--on")} aria-pressed={active} onClick={onClick} title={title}>
      {children}
    </button>
  );
}
