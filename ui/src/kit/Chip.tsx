import type { ReactNode } from "react";
import { cx } from "./cx";

export interface ChipProps {
  active?: boolean;
  onClick?: () => void;
  children?: ReactNode;
}

export function Chip({ active = false, onClick, children }: ChipProps) {
  return (
    <button type="button" className={cx("k-chip", active && "k-chip--on")} aria-pressed={active} onClick={onClick}>
      {children}
    </button>
  );
}
