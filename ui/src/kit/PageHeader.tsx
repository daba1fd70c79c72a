import type { ReactNode } from "react";

export interface PageHeaderProps {
  eyebrow?: ReactNode;
  title: ReactNode;
  lead?: ReactNode;
  actions?: ReactNode;
}

export function PageHeader({ eyebrow, title, lead, actions }: PageHeaderProps) {
  return (
    <header className="k-header">
      <div>
        {eyebrow && <p className="k-eyebrow">{eyebrow}</p>}
        <h1>{title}</h1>
        {lead && <p className="k-lead">{lead}</p>}
      </div>
      {actions && <div className="k-header-actions">{actions}</div>}
    </header>
  );
}
