import type { ReactNode } from "react";
import { cx } from "../kit/cx";

export interface NavItemProps {
  active: boolean;
  onClick: () => void;
  icon: ReactNode;
  label: ReactNode;
}

export function NavItem({ active, onClick, icon, label }: NavItemProps) {
  return (
    <button
      type="button"
      data-nav
      className={cx("app-nav-item", active && "is-on")}
      aria-current={active ? "page" : undefined}
      onClick={onClick}
    >
      {icon}
      <span>{label}</span>
    </button>
  );
}
