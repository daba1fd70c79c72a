import { useAppText } from "../i18n/AppLang";

export interface ProgressBarProps {
  value: number;
  label?: string;
}

/** The value rounded and held within 0 to 100. */
export function progressPercent(value: number): number {
  const n = Math.round(Number.isFinite(value) ? value : 0);
  return Math.min(100, Math.max(0, n));
}

export function ProgressBar({ value, label }: ProgressBarProps) {
  const t = useAppText();
  const n = progressPercent(value);
  const name = label ?? t("Progression", "Progress");
  return (
    <div
      className="k-progress"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={n}
      aria-label={t(`${name} : ${n} %`, `${name}: ${n}%`)}
    >
      <div className="k-progress-fill" style={{ width: `${n}%` }} />
    </div>
  );
}
