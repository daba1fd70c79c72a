import type { ReactNode } from "react";
import { cx } from "./cx";

export interface SectionProps {
  title?: ReactNode;
  lead?: ReactNode;
  danger?: boolean;
  children?: ReactNode;
}

export function Section({ title, lead, danger, children }: SectionProps) {
  return (
    <section className={cx("k-section", danger && "k-section--danger")}>
      {title && <h2>{title}</h2>}
      {lead && <p className="k-lead">{lead}</p>}
      <div className="k-section-body">{children}</div>
    </section>
  );
}
