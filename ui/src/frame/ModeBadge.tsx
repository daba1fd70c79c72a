import { useAppText } from "../i18n/AppLang";
import { Badge } from "../kit/Badge";

export interface ModeBadgeProps {
  cloud: boolean;
  username?: string;
  count: number;
}

export function ModeBadge({ cloud, username, count }: ModeBadgeProps) {
  const t = useAppText();
  const label = cloud ? (username ? `Vorlo Cloud · ${username}` : "Vorlo Cloud") : t("Cet ordinateur", "This computer");
  return (
    <div className="app-plan-free" data-mode={cloud ? "cloud" : "local"}>
      <div className="app-plan-row">
        <span className="app-mode-badge">
          <Badge title={label}>{label}</Badge>
        </span>
        <span>{count}</span>
      </div>
    </div>
  );
}
