import type { ReactNode } from "react";

export interface StatProps {
  label: ReactNode;
  value: ReactNode;
  hint?: ReactNode;
}

export function Stat({ label, value, hint }: StatProps) {
  return (
    <div className="k-stat">
      <span className="k-stat-label">{label}</span>
      <strong className={typeof value === "number" ? "k-num" : "k-text"}>{value}</strong>
      {hint && <span className="k-stat-hint">{hint}</span>}
    </div>
  );
}
