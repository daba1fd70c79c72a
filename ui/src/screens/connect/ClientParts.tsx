// Pieces of the client cards that both variants of the view share.
import type { ReactNode } from "react";
import { useAppText } from "../../i18n/AppLang";
import { Badge, CopyField } from "../../kit";
import { CheckIcon } from "./CheckIcon";
import type { Client } from "./clients";

export function CardHead({ title, sub, badge }: { title: ReactNode; sub?: ReactNode; badge?: ReactNode }) {
  return (
    <div className="cn-head">
      <div>
        <h2 className="cn-title">{title}</h2>
        {sub && <p className="cn-sub">{sub}</p>}
      </div>
      {badge}
    </div>
  );
}

export function CheckBadge({ children }: { children: ReactNode }) {
  return (
    <Badge className="cn-check">
      <CheckIcon />
      {children}
    </Badge>
  );
}

/** Where the client is plugged in with the cloud account; also for a client the engine did not list. */
export function ClientState({ client }: { client?: Client }) {
  const t = useAppText();
  if (client?.target === "cloud") return <CheckBadge>{t("Branché sur le compte", "Connected to the account")}</CheckBadge>;
  if (client?.target === "local") return <Badge tone="muted">{t("Branché sur cet ordinateur", "Connected to this computer")}</Badge>;
  if (client?.present) return <Badge>{t("À connecter", "Not connected yet")}</Badge>;
  return <Badge tone="muted">{t("Non détecté", "Not detected")}</Badge>;
}

export function ManualConfig({ snippet }: { snippet: string }) {
  const t = useAppText();
  return (
    <details className="cn-manual">
      <summary>{t("Configurer à la main", "Configure manually")}</summary>
      <CopyField value={snippet} label={t("À coller dans la configuration de l'IA", "Paste this into your AI's configuration")} />
    </details>
  );
}
