import { useState } from "react";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { SettingCard } from "./SettingCard";
import { failureText, postSetting } from "./settingRequests";

/** The dashboard's language: the engine is told first, the page follows once it has accepted. */
export function LanguageCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { setting, setSetting } = useAppLang();
  const [saving, setSaving] = useState(false);

  const choices: [string, string][] = [
    ["auto", t("Automatique (langue du navigateur)", "Automatic (browser language)")],
    ["fr", "Français"],
    ["en", "English"],
  ];

  const choose = async (lang: string) => {
    if (saving || lang === setting) return;
    setSaving(true);
    try {
      await postSetting("/settings/ui-lang", { lang });
      setSetting(lang);
    } catch (failure) {
      setToast(failureText(failure, t("Échec de la mise à jour.", "The update failed.")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingCard title="Langue / Language" desc={t("Choisissez la langue du tableau de bord.", "Choose the dashboard's language.")}>
      {choices.map(([value, label]) => (
        <label key={value} className="set-check set-check--strong">
          <input type="radio" name="ui-lang" checked={setting === value} disabled={saving} onChange={() => choose(value)} />
          {label}
        </label>
      ))}
    </SettingCard>
  );
}
