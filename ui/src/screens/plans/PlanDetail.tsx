import { useCallback, useEffect, useRef, useState } from "react";
import type { Api } from "../../api/client";
import { useApi } from "../../api/StorageMode";
import { useRequest } from "../../api/useRequest";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, Card, EmptyState, ProgressBar, SkeletonCard } from "../../kit";
import { AmendmentCard } from "./AmendmentCard";
import { DashedBox } from "./DashedBox";
import { PhaseDecision } from "./PhaseDecision";
import { PhaseTimeline } from "./PhaseTimeline";
import { PlanHistory } from "./PlanHistory";
import { PlanStatusBadge } from "./PlanStatusBadge";
import { ProjectLine } from "./ProjectLine";
import { failureText } from "./planErrors";
import { awaitingPhase, phaseRefused } from "./planList";
import { getPlan, phaseRejection, sendDecision, type Decision } from "./planRequests";
import type { PlanDetailData } from "./planTypes";

export interface PlanDetailProps {
  planId: string;
  onBack: () => void;
  onError: (text: string) => void;
}

const PLACEHOLDER_CARDS = 2;

export function PlanDetail({ planId, onBack, onError }: PlanDetailProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const langRef = useRef(lang);
  langRef.current = lang;
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const api = useApi();
  const request = useRequest(useCallback((api: Api): Promise<PlanDetailData> => getPlan(api, planId), [planId]));
  const { data: plan, failure, reload: load } = request;
  // Once the plan is shown, a failed load keeps it and is told through onError.
  const error = failure !== undefined && !plan ? failureText(failure, lang) : "";
  const shown = plan !== undefined;
  useEffect(() => {
    if (failure !== undefined && shown) onErrorRef.current(failureText(failure, langRef.current));
  }, [failure, shown]);

  /** Sends one decision, then reloads the plan whatever the outcome; buttons stay disabled meanwhile. */
  const decide = async (decision: Decision, confirmation?: string) => {
    if (busyRef.current) return;
    if (confirmation !== undefined && !window.confirm(confirmation)) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await sendDecision(api, planId, decision);
    } catch (failure) {
      onErrorRef.current(failureText(failure, langRef.current));
    }
    await load();
    busyRef.current = false;
    setBusy(false);
  };

  const back = (
    <Button variant="ghost" size="sm" className="pl-back" onClick={onBack}>
      {t("← Tous les plans", "← All plans")}
    </Button>
  );

  if (!plan) {
    return (
      <div className="pl-detail">
        {back}
        {error ? (
          <DashedBox>
            <EmptyState
              title={error}
              lead={t("Vérifiez votre connexion, puis réessayez.", "Check your connection, then try again.")}
              action={<Button onClick={() => void load()}>{t("Réessayer", "Try again")}</Button>}
            />
          </DashedBox>
        ) : (
          Array.from({ length: PLACEHOLDER_CARDS }, (_, i) => <SkeletonCard key={i} />)
        )}
      </div>
    );
  }

  const { percent, closed, total } = plan.progress;
  const waiting = awaitingPhase(plan.phases);
  const amendments = plan.pending_amendments ?? [];

  return (
    <div className="pl-detail">
      {back}
      <ProjectLine project={plan.project} />
      <div className="pl-detail-head">
        <h1 className="pl-detail-goal">{plan.goal}</h1>
        <PlanStatusBadge status={plan.status} />
      </div>
      <ProgressBar value={percent} />
      <p className="pl-meta">
        {t(
          `${closed}/${total} étapes closes · ${percent} % · Phases validées : ${plan.phases_validated}/${plan.phase_count} · Version ${plan.version}`,
          `${closed}/${total} steps closed · ${percent}% · Phases approved: ${plan.phases_validated}/${plan.phase_count} · Version ${plan.version}`,
        )}
      </p>

      {plan.status === "draft" && (
        <Card className="pl-decision pl-draft">
          <h2 className="pl-decision-title">{t("Ce plan attend votre validation", "This plan is awaiting your approval")}</h2>
          <p className="pl-lead">
            {t(
              "Relisez les phases et les étapes ci-dessous. Une fois validé, le plan ne change plus que par un avenant que vous acceptez.",
              "Review the phases and steps below. Once approved, the plan only changes through an amendment you accept.",
            )}
          </p>
          <div className="pl-buttons">
            <Button variant="primary" disabled={busy} onClick={() => void decide({ target: "plan", decision: "accept" })}>
              {t("Valider le plan", "Approve the plan")}
            </Button>
            <Button
              disabled={busy}
              onClick={() =>
                void decide(
                  { target: "plan", decision: "reject" },
                  t(
                    "Refuser ce brouillon ? Il sera abandonné et votre IA devra en proposer un autre.",
                    "Reject this draft? It will be abandoned and your AI will have to propose another one.",
                  ),
                )
              }
            >
              {t("Refuser ce brouillon", "Reject this draft")}
            </Button>
          </div>
        </Card>
      )}

      {waiting && (
        <PhaseDecision
          key={waiting.number}
          phase={waiting.number}
          refused={phaseRefused(waiting.number, plan.events ?? [])}
          busy={busy}
          onApprove={() => void decide({ target: "phase", decision: "accept", phase: waiting.number })}
          onReject={(comment) => void decide(phaseRejection(waiting.number, comment))}
        />
      )}

      {amendments.length > 0 && (
        <section className="pl-section">
          <h2 className="pl-label">{t("Avenants en attente", "Amendments pending")}</h2>
          {amendments.map((amendment) => (
            <AmendmentCard
              key={amendment.amendment_id}
              amendment={amendment}
              busy={busy}
              onAccept={() => void decide({ target: "amendment", decision: "accept", amendment_id: amendment.amendment_id })}
              onReject={() => void decide({ target: "amendment", decision: "reject", amendment_id: amendment.amendment_id })}
            />
          ))}
        </section>
      )}

      <section className="pl-section">
        <h2 className="pl-label">{t("Phases et étapes", "Phases and steps")}</h2>
        <PhaseTimeline phases={plan.phases} />
      </section>

      <section className="pl-section">
        <h2 className="pl-label">{t("Historique", "History")}</h2>
        <PlanHistory versions={plan.versions ?? []} events={plan.events ?? []} phases={plan.phases} />
      </section>
    </div>
  );
}
