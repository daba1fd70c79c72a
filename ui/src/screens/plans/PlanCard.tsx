import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Card, ProgressBar } from "../../kit";
import { PlanStatusBadge } from "./PlanStatusBadge";
import { waitingMarks } from "./planTexts";
import type { PlanSummary } from "./planTypes";

export function PlanCard({ plan, onOpen }: { plan: PlanSummary; onOpen: () => void }) {
  const t = useAppText();
  const { lang } = useAppLang();
  const { percent, closed, total } = plan.progress;
  return (
    <Card interactive role="button" tabIndex={0} className="pl-card" data-plan={plan.plan_id} onClick={onOpen}>
      <div className="pl-card-head">
        <h2 className="pl-goal">{plan.goal}</h2>
        <PlanStatusBadge status={plan.status} />
      </div>
      <ProgressBar value={percent} />
      <p className="pl-meta">
        <span>{t(`${closed}/${total} étapes · ${percent} %`, `${closed}/${total} steps · ${percent}%`)}</span>
        <span>
          {t(
            `Phases validées : ${plan.phases_validated}/${plan.phase_count}`,
            `Phases approved: ${plan.phases_validated}/${plan.phase_count}`,
          )}
        </span>
        {waitingMarks(plan, lang).map((mark) => (
          <span key={mark} className="pl-wait">
            {mark}
          </span>
        ))}
      </p>
    </Card>
  );
}
