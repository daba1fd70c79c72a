import { cx } from "../../kit";

/** A check box mark (not a control): ticked or empty, named for screen readers. */
export function CheckMark({ ticked, label }: { ticked: boolean; label: string }) {
  return (
    <span className={cx("pl-check", ticked && "pl-check--on")} role="img" aria-label={label}>
      {ticked && (
        <svg width="10" height="10" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="3.5" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
          <path d="M5 12.5l4.5 4.5L19 7.5" />
        </svg>
      )}
    </span>
  );
}
