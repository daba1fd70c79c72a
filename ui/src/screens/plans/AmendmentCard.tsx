import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, Card } from "../../kit";
import { actorLabel, operationText, planDate } from "./planTexts";
import type { Amendment } from "./planTypes";

export interface AmendmentCardProps {
  amendment: Amendment;
  busy: boolean;
  onAccept: () => void;
  onReject: () => void;
}

export function AmendmentCard({ amendment, busy, onAccept, onReject }: AmendmentCardProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const author = actorLabel(amendment.author, lang);
  const on = planDate(amendment.created_at, lang);
  return (
    <Card className="pl-amendment" data-amendment={amendment.amendment_id}>
      <p className="pl-small">
        {t(`Proposé par ${author}`, `Proposed by ${author}`)}
        {on !== "" && t(`, le ${on}`, `, on ${on}`)}
      </p>
      <p className="pl-text">{amendment.justification}</p>
      <ul className="pl-operations">
        {amendment.operations.map((operation, index) => (
          <li key={index} className="pl-text">
            {operationText(operation, lang)}
          </li>
        ))}
      </ul>
      <div className="pl-buttons">
        <Button variant="primary" disabled={busy} onClick={onAccept}>
          {t("Accepter", "Approve")}
        </Button>
        <Button disabled={busy} onClick={onReject}>
          {t("Refuser", "Reject")}
        </Button>
      </div>
    </Card>
  );
}
