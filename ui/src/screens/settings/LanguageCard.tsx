import { useState } from "react";
import { useApi } from "../../api/StorageMode";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { RadioGroup, SettingCard } from "./SettingCard";
import { failureText, postSetting } from "./settingRequests";
import { useSaveQueue } from "./useSaveQueue";

const TITLE = "Langue / Language";

/**
 * The dashboard's language: the engine is told first, the page follows once it has accepted.
 * The radio the user chose stays marked while the engine is told.
 */
export function LanguageCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { setting, setSetting } = useAppLang();
  const [requested, setRequested] = useState<string>();
  const queue = useSaveQueue();
  const api = useApi();
  const shown = requested ?? setting;

  const choices: [string, string][] = [
    ["auto", t("Automatique (langue du navigateur)", "Automatic (browser language)")],
    ["fr", "Français"],
    ["en", "English"],
  ];

  const choose = (lang: string) => {
    if (lang === shown) return;
    setRequested(lang);
    void queue.run(async () => {
      try {
        await postSetting(api, "/settings/ui-lang", { lang });
        setSetting(lang);
      } catch (failure) {
        setToast(failureText(failure, t("Échec de la mise à jour.", "The update failed.")));
      }
      if (!queue.hasWaiting()) setRequested(undefined);
    });
  };

  return (
    <SettingCard title={TITLE} desc={t("Choisissez la langue du tableau de bord.", "Choose the dashboard's language.")} busy={queue.saving}>
      <RadioGroup label={TITLE}>
        {choices.map(([value, label]) => (
          <label key={value} className="set-check set-check--strong">
            <input type="radio" name="ui-lang" checked={shown === value} onChange={() => choose(value)} />
            {label}
          </label>
        ))}
      </RadioGroup>
    </SettingCard>
  );
}
