import type { SettingsViewProps } from "../../frame/viewProps";
import { useAppText } from "../../i18n/AppLang";
import { Button } from "../../kit";
import { RadioGroup, SettingCard } from "./SettingCard";

/** Storage mode: this computer or the cloud account. The radios follow `cloud` alone. */
export function ModeCard({ cloud, account, onUseLocal, onUseCloud, onSignOut }: SettingsViewProps) {
  const t = useAppText();
  const username = account?.username;
  const desc = cloud
    ? t(
        `Connecté à Vorlo Cloud${username ? ` avec l'identifiant ${username}` : ""}. Les écrans montrent la mémoire de ce compte.`,
        `Signed in to Vorlo Cloud${username ? ` as ${username}` : ""}. The screens show this account's memory.`,
      )
    : t(
        "Votre mémoire vit sur cet ordinateur, sans compte. Vous pouvez à la place ouvrir celle de votre compte Vorlo Cloud.",
        "Your memory lives on this computer, with no account. You can open your Vorlo Cloud account's memory instead.",
      );
  const cloudLabel = account?.signed_in && username ? `Vorlo Cloud · ${username}` : "Vorlo Cloud";

  return (
    <SettingCard title={t("Mode", "Mode")} desc={desc}>
      <RadioGroup label={t("Mode", "Mode")}>
        <label className="set-check set-check--strong">
          <input type="radio" name="app-mode" checked={!cloud} onChange={() => cloud && onUseLocal()} />
          {t("Cet ordinateur", "This computer")}
        </label>
        <label className="set-check set-check--strong">
          <input type="radio" name="app-mode" checked={cloud} onChange={() => !cloud && onUseCloud()} />
          {cloudLabel}
        </label>
      </RadioGroup>
      {account?.signed_in === true && (
        <div className="pl-row">
          <Button variant="secondary" onClick={onSignOut}>
            {t("Se déconnecter", "Sign out")}
          </Button>
        </div>
      )}
    </SettingCard>
  );
}
