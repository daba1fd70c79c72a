import type { ReactNode } from "react";

/** The dashed frame around an empty or error state. */
export function DashedBox({ children }: { children: ReactNode }) {
  return <div className="pl-dashed">{children}</div>;
}
