import { useId, useState } from "react";
import { useAppText } from "../../i18n/AppLang";
import { Button, Card } from "../../kit";
import { COMMENT_LIMIT } from "./planRequests";

export interface PhaseDecisionProps {
  phase: number;
  refused: boolean;
  busy: boolean;
  onApprove: () => void;
  onReject: (comment: string) => void;
}

/** The approval box of the phase that waits; mount it afresh for each phase number. */
export function PhaseDecision({ phase, refused, busy, onApprove, onReject }: PhaseDecisionProps) {
  const t = useAppText();
  const [refusing, setRefusing] = useState(false);
  const [comment, setComment] = useState("");
  const fieldId = useId();

  const approve = (
    <Button variant="primary" disabled={busy} onClick={onApprove}>
      {t("Valider la phase", "Approve the phase")}
    </Button>
  );

  if (refused) {
    return (
      <Card className="pl-decision">
        <h2 className="pl-decision-title">{t(`Vous avez refusé la phase ${phase}`, `You rejected phase ${phase}`)}</h2>
        <p className="pl-lead">
          {t(
            "Elle reste ouverte. Votre IA peut proposer des étapes de correction par un avenant, que vous accepterez ici. Si vous changez d'avis, vous pouvez aussi valider la phase.",
            "It stays open. Your AI can propose correction steps through an amendment, which you'll accept here. If you change your mind, you can also approve the phase.",
          )}
        </p>
        <div className="pl-buttons">{approve}</div>
      </Card>
    );
  }

  return (
    <Card className="pl-decision">
      <h2 className="pl-decision-title">{t(`La phase ${phase} est terminée`, `Phase ${phase} is complete`)}</h2>
      <p className="pl-lead">
        {t(
          "Relisez ses livrables ci-dessous. Votre IA ne reçoit plus aucune étape tant que vous n'avez pas validé cette phase.",
          "Review its deliverables below. Your AI won't receive any further step until you approve this phase.",
        )}
      </p>
      {refusing ? (
        <div className="pl-refusal">
          <label className="pl-field-label" htmlFor={fieldId}>
            {t("Ce qui doit être corrigé (facultatif)", "What needs correcting (optional)")}
          </label>
          <textarea
            id={fieldId}
            className="k-input pl-comment"
            rows={3}
            maxLength={COMMENT_LIMIT}
            value={comment}
            onChange={(event) => setComment(event.target.value)}
          />
          <p className="pl-small">
            {t(
              "La phase reste ouverte. Votre IA pourra proposer des étapes de correction par un avenant.",
              "The phase stays open. Your AI can propose correction steps through an amendment.",
            )}
          </p>
          <div className="pl-buttons">
            <Button variant="primary" disabled={busy} onClick={() => onReject(comment)}>
              {t("Confirmer le refus", "Confirm rejection")}
            </Button>
            <Button
              onClick={() => {
                setComment("");
                setRefusing(false);
              }}
            >
              {t("Annuler", "Cancel")}
            </Button>
          </div>
        </div>
      ) : (
        <div className="pl-buttons">
          {approve}
          <Button disabled={busy} onClick={() => setRefusing(true)}>
            {t("Refuser la phase", "Reject the phase")}
          </Button>
        </div>
      )}
    </Card>
  );
}
