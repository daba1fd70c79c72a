import type { ReactNode } from "react";

export function Spinner({ label }: { label?: ReactNode }) {
  return (
    <div className="k-spinner">
      <span className="app-spinner" />
      {label && <span>{label}</span>}
    </div>
  );
}
