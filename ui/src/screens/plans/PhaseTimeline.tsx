import { useAppLang } from "../../i18n/AppLang";
import { cx } from "../../kit";
import { PlanStep } from "./PlanStep";
import { PHASE_STATUS, statusLabel } from "./planTexts";
import type { Phase } from "./planTypes";

function markerClass(status: string): string {
  if (status === "validated" || status === "done") return "pl-marker--filled";
  if (status === "open") return "pl-marker--ring";
  return "pl-marker--hollow";
}

export function PhaseTimeline({ phases }: { phases: Phase[] }) {
  const { lang } = useAppLang();
  return (
    <ol className="pl-timeline">
      {phases.map((phase) => (
        <li key={phase.number} className="pl-phase" data-phase={phase.number}>
          <span className={cx("pl-marker", markerClass(phase.status))} aria-hidden="true" />
          <div className="pl-phase-head">
            <h3 className="pl-phase-title">{`Phase ${phase.number} · ${phase.title}`}</h3>
            <span className={cx("pl-phase-status", phase.status === "awaiting_validation" && "pl-phase-status--waiting")}>
              {statusLabel(PHASE_STATUS, phase.status, lang)}
            </span>
          </div>
          <div className="pl-steps">
            {phase.steps.map((step) => (
              <PlanStep key={step.step_id} step={step} />
            ))}
          </div>
        </li>
      ))}
    </ol>
  );
}
