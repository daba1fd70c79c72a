import { useState } from "react";
import { useRequest } from "../../api/useRequest";
import type { PlansViewProps } from "../../frame/viewProps";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, EmptyState, PageHeader, SkeletonCard, Toast } from "../../kit";
import { DashedBox } from "./DashedBox";
import { PlanDetail } from "./PlanDetail";
import { PlanList } from "./PlanList";
import { failureText } from "./planErrors";
import { filterPlans } from "./planList";
import { listPlans } from "./planRequests";
import type { PlanListReply } from "./planTypes";
import "./plans.css";

const PLACEHOLDER_CARDS = 2;

export function PlansView({ activeProject }: PlansViewProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [openPlan, setOpenPlan] = useState<string | null>(null);
  const [toast, setToast] = useState("");
  const plans = useRequest(listPlans);
  const reply: PlanListReply | null = plans.data ?? null;
  const error = plans.failure === undefined ? "" : failureText(plans.failure, lang);
  const load = plans.reload;

  const closePlan = () => {
    setOpenPlan(null);
    void load();
  };

  let body;
  if (openPlan !== null) {
    body = <PlanDetail planId={openPlan} onBack={closePlan} onError={setToast} />;
  } else {
    let content;
    if (error) {
      content = (
        <DashedBox>
          <EmptyState
            title={t("Impossible de charger vos plans", "Couldn't load your plans")}
            lead={error}
            action={<Button onClick={() => void load()}>{t("Réessayer", "Try again")}</Button>}
          />
        </DashedBox>
      );
    } else if (reply === null) {
      content = Array.from({ length: PLACEHOLDER_CARDS }, (_, i) => <SkeletonCard key={i} />);
    } else if (reply.status === "unavailable") {
      content = (
        <DashedBox>
          <EmptyState
            title={t("Le suivi n'est pas encore activé sur votre compte", "Plans aren't enabled on your account yet")}
            lead={t(
              "Il le sera à la prochaine mise à jour de Vorlo. Vos souvenirs ne sont pas concernés.",
              "It will be at the next Vorlo update. Your memories aren't affected.",
            )}
          />
        </DashedBox>
      );
    } else {
      const kept = filterPlans(reply.plans ?? [], activeProject);
      content =
        kept.length === 0 ? (
          <DashedBox>
            <EmptyState
              title={
                activeProject
                  ? t(`Aucun plan pour le neurone ${activeProject}`, `No plan for the neuron ${activeProject}`)
                  : t("Aucun plan pour l'instant", "No plan yet")
              }
              lead={t(
                "Demandez à votre IA : «\u00a0Crée un plan Vorlo pour …\u00a0». Le plan apparaîtra ici en brouillon, et votre IA ne commencera qu'après votre validation.",
                "Ask your AI: “Create a Vorlo plan for …”. The plan will appear here as a draft, and your AI won't start until you approve it.",
              )}
            />
          </DashedBox>
        ) : (
          <PlanList plans={kept} onOpen={setOpenPlan} />
        );
    }
    body = (
      <>
        <PageHeader
          eyebrow={activeProject || t("Tous les neurones", "All neurons")}
          title={t("Suivi", "Plans")}
          lead={t(
            "Les plans que vos IA suivent étape par étape. Vous validez le plan, chaque phase et chaque avenant.",
            "The plans your AIs follow step by step. You approve the plan, each phase and each amendment.",
          )}
          actions={<Button onClick={() => void load()}>{t("Actualiser", "Refresh")}</Button>}
        />
        <div className="pl-list">{content}</div>
      </>
    );
  }

  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="plans">
      <div className="app-page">{body}</div>
      <Toast message={toast} onClose={() => setToast("")} />
    </div>
  );
}
