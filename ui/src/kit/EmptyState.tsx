import type { ReactNode } from "react";

export interface EmptyStateProps {
  title: ReactNode;
  lead?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ title, lead, action }: EmptyStateProps) {
  return (
    <div className="k-empty">
      <h2 className="k-empty-title">{title}</h2>
      {lead && <p>{lead}</p>}
      {action && <div className="k-empty-action">{action}</div>}
    </div>
  );
}
