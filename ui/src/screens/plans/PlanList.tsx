import { useAppLang } from "../../i18n/AppLang";
import { PlanCard } from "./PlanCard";
import { ProjectLine } from "./ProjectLine";
import { groupPlans } from "./planList";
import type { PlanSummary } from "./planTypes";

export function PlanList({ plans, onOpen }: { plans: PlanSummary[]; onOpen: (planId: string) => void }) {
  const { lang } = useAppLang();
  return (
    <div className="pl-groups">
      {groupPlans(plans, lang).map((group) => (
        <section key={group.project} className="pl-group">
          <ProjectLine project={group.project} />
          <div className="pl-cards">
            {group.plans.map((plan) => (
              <PlanCard key={plan.plan_id} plan={plan} onOpen={() => onOpen(plan.plan_id)} />
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
