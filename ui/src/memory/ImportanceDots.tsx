import { useAppText } from "../i18n/AppLang";

const DOTS = 10;

/** The number of lit dots: the value rounded (halves up; 5 when missing), held within 0 to 10. */
export function importanceLevel(value: number | null | undefined): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : 5;
  return Math.min(DOTS, Math.max(0, n));
}

export function ImportanceDots({ value }: { value: number | null | undefined }) {
  const t = useAppText();
  const n = importanceLevel(value);
  return (
    <span className="mem-dots" role="img" aria-label={t(`Importance ${n} sur 10`, `Importance ${n} of 10`)}>
      {Array.from({ length: DOTS }, (_, i) => (
        <span key={i} className={i < n ? "mem-dot mem-dot--on" : "mem-dot"} />
      ))}
    </span>
  );
}
