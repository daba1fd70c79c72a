import { openExternal } from "../../api/bridge";
import { PRICING_URL } from "../../api/settings";
import { useAppText } from "../../i18n/AppLang";
import { Button, Card, PageHeader } from "../../kit";
import { ExportCard } from "../../import-export/ExportCard";
import { CardHead } from "../connect/ClientParts";

export function CloudOffer({ onSignIn }: { onSignIn?: () => void }) {
  const t = useAppText();
  return (
    <>
      <PageHeader
        eyebrow={t("Offre payante", "Paid plan")}
        title="Vorlo Cloud"
        lead={t(
          "L'application que vous utilisez est gratuite et le restera : votre mémoire vit sur cet ordinateur. L'hébergement Vorlo sert à la rendre joignable quand cet ordinateur est éteint.",
          "The app you are using is free and will stay free: your memory lives on this computer. Vorlo hosting makes it reachable when this computer is off.",
        )}
      />
      <div className="cn-list">
        <Card className="cl-card">
          <CardHead title={t("Ce que l'hébergement ajoute", "What hosting adds")} />
          <ul className="cl-list">
            <li>
              {t(
                "Votre mémoire répond jour et nuit, même PC éteint : claude.ai dans le navigateur, l'application mobile, ChatGPT.",
                "Your memory answers day and night, even with this PC off: claude.ai in the browser, the mobile app, ChatGPT.",
              )}
            </li>
            <li>{t("Plusieurs appareils sur la même mémoire.", "Several devices on one memory.")}</li>
            <li>{t("Sauvegardes gardées pour vous.", "Backups kept for you.")}</li>
          </ul>
          <div className="cn-actions">
            <Button variant="primary" onClick={() => openExternal(PRICING_URL)}>
              {t("Voir les offres", "See the plans")}
            </Button>
            {onSignIn && <Button onClick={onSignIn}>{t("J'ai un compte : me connecter", "I have an account: sign in")}</Button>}
          </div>
        </Card>
      </div>
      <ExportCard />
    </>
  );
}
