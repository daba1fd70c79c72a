import type { ReactNode } from "react";

export interface SettingCardProps {
  title: ReactNode;
  desc?: ReactNode;
  children?: ReactNode;
}

/** The frame every settings card shares. */
export function SettingCard({ title, desc, children }: SettingCardProps) {
  return (
    <section className="k-card set-card">
      <h3 className="set-card-title">{title}</h3>
      {desc && <p className="set-card-text">{desc}</p>}
      {children}
    </section>
  );
}
