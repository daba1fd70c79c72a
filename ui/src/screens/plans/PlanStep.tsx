import { useId, useState } from "react";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { cx } from "../../kit";
import { CheckMark } from "./CheckMark";
import { STEP_STATUS, actorLabel, planDate, proofAt, statusLabel, verdictText } from "./planTexts";
import type { PlanStepData } from "./planTypes";

/** One step of a phase: a block that opens on its instruction, checklist and deliverables. */
export function PlanStep({ step }: { step: PlanStepData }) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [open, setOpen] = useState(false);
  const deliveredId = useId();
  const closed = step.status === "closed";
  const running = step.status === "in_progress";
  const closure = step.closure;
  const closedOn = closure ? planDate(closure.created_at, lang) : "";

  return (
    <details
      className={cx("pl-step", (open || running) && "pl-step--strong")}
      data-step={step.step_id}
      onToggle={(event) => setOpen(event.currentTarget.open)}
    >
      <summary className="pl-step-summary">
        <CheckMark ticked={closed} label={closed ? t("Étape close", "Step closed") : t("Étape non close", "Step not closed")} />
        <span className={cx("pl-step-title", running && "pl-step-title--running")}>{`${step.number}. ${step.title}`}</span>
        <span className={cx("pl-step-status", running && "pl-step-status--running")}>
          {statusLabel(STEP_STATUS, step.status, lang)}
        </span>
      </summary>
      <div className="pl-step-body">
        <p className="pl-field-label">{t("Consigne", "Instruction")}</p>
        <p className="pl-text">{step.instruction}</p>
        <p className="pl-field-label">{t("Check-list de fin", "Completion checklist")}</p>
        <ul className="pl-checklist">
          {step.checklist.map((criterion, index) => {
            const proof = proofAt(step, index);
            return (
              <li key={index} className="pl-criterion">
                <CheckMark ticked={closed} label={closed ? t("Critère rempli", "Criterion met") : t("Critère à remplir", "Criterion to meet")} />
                <div>
                  <span className="pl-text">{criterion}</span>
                  {proof !== "" && <p className="pl-proof pl-text">{`${t("Preuve : ", "Proof: ")}${proof}`}</p>}
                </div>
              </li>
            );
          })}
        </ul>
        <p className="pl-field-label">{t("Livrable attendu", "Expected deliverable")}</p>
        <p className="pl-text">{step.deliverable}</p>
        {closure && (
          <>
            <p className="pl-field-label" id={deliveredId}>
              {t(`Livrable rendu par ${actorLabel(closure.author, lang)}`, `Deliverable submitted by ${actorLabel(closure.author, lang)}`)}
              {closedOn !== "" && t(`, le ${closedOn}`, `, on ${closedOn}`)}
              {verdictText(closure.verdict, lang)}
            </p>
            <div className="pl-delivered pl-text" role="region" aria-labelledby={deliveredId} tabIndex={0}>
              {closure.deliverable}
            </div>
          </>
        )}
      </div>
    </details>
  );
}
