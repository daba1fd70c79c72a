import { openExternal } from "../../api/bridge";
import { ACCOUNT_URL, PRICING_URL } from "../../api/settings";
import { useAppText } from "../../i18n/AppLang";
import { Badge, Button, Card, PageHeader } from "../../kit";
import { ExportCard } from "../../import-export/ExportCard";
import { CardHead } from "../connect/ClientParts";

/** A plan is paid when it is named and is not "free". */
export function isPaidPlan(plan: string | null | undefined): plan is string {
  return !!plan && plan !== "free";
}

export function CloudAccount({ username, plan }: { username: string; plan: string | null | undefined }) {
  const t = useAppText();
  const paid = isPaidPlan(plan);
  const planName = paid ? plan.charAt(0).toUpperCase() + plan.slice(1) : t("Gratuite", "Free");
  return (
    <>
      <PageHeader
        eyebrow={t("Votre compte", "Your account")}
        title="Vorlo Cloud"
        lead={t(
          "Les écrans de l'application montrent la mémoire de ce compte, la même que sur le site et dans vos IA connectées.",
          "The app's screens show this account's memory, the same as on the website and in your connected AIs.",
        )}
      />
      <div className="cn-list">
        <Card className="cl-card">
          <CardHead
            title={username || "Vorlo Cloud"}
            sub={t("Identifiant Vorlo", "Vorlo username")}
            badge={<Badge tone={paid ? "neutral" : "muted"}>{t(`Offre ${planName}`, `Plan ${planName}`)}</Badge>}
          />
          <div className="cn-actions">
            {paid ? (
              <Button onClick={() => openExternal(ACCOUNT_URL)}>{t("Ouvrir mon compte sur le site", "Open my account on the website")}</Button>
            ) : (
              <Button variant="primary" onClick={() => openExternal(PRICING_URL)}>
                {t("Voir les offres sur le site", "See the plans on the website")}
              </Button>
            )}
          </div>
        </Card>
      </div>
      <ExportCard cloud />
    </>
  );
}
