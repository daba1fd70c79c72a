import { useAppLang } from "../../i18n/AppLang";
import { Badge } from "../../kit";
import { PLAN_STATUS, statusLabel } from "./planTexts";

export function PlanStatusBadge({ status }: { status: string }) {
  const { lang } = useAppLang();
  const neutral = status === "active" || status === "done";
  return (
    <Badge tone={neutral ? "neutral" : "muted"} className="pl-badge">
      {status === "active" && <span className="app-status-dot" aria-hidden="true" />}
      {statusLabel(PLAN_STATUS, status, lang)}
    </Badge>
  );
}
