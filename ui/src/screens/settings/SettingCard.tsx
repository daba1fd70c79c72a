import type { ReactNode } from "react";

export interface SettingCardProps {
  title: ReactNode;
  desc?: ReactNode;
  /** Marks the card busy while one of its changes is being saved. */
  busy?: boolean;
  children?: ReactNode;
}

/** The frame every settings card shares. */
export function SettingCard({ title, desc, busy, children }: SettingCardProps) {
  return (
    <section className="k-card set-card" aria-busy={busy || undefined}>
      <h2 className="set-card-title">{title}</h2>
      {desc && <p className="set-card-text">{desc}</p>}
      {children}
    </section>
  );
}

/** A card's radio buttons, named as one group for assistive technology. */
export function RadioGroup({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="radiogroup" aria-label={label} className="set-radios">
      {children}
    </div>
  );
}
