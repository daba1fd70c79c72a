import type { Api } from "../../api/client";
import { getSaveMode } from "../../api/requests";
import { useAppText } from "../../i18n/AppLang";
import { ErrorLine } from "../../kit";
import { RadioGroup, SettingCard } from "./SettingCard";
import { failureText, postSetting } from "./settingRequests";
import { useSetting } from "./useSetting";

/** The reply's mode; a reply without a text mode counts as a failed load. */
async function loadMode(api: Api): Promise<string> {
  const mode = ((await getSaveMode(api)) as { mode?: unknown } | null)?.mode;
  if (typeof mode !== "string") throw new Error("unreadable save mode");
  return mode;
}

/** Whether connected assistants save without asking; a failed load says so and offers a retry. */
export function SaveModeCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { value: mode, loadFailed, saving, reload, change } = useSetting<string>(loadMode);
  const title = t("Enregistrement des souvenirs", "Saving memories");
  if (loadFailed) {
    return (
      <SettingCard title={title}>
        <ErrorLine message={t("Ce réglage n'a pas pu être lu.", "This setting could not be read.")} onRetry={reload} />
      </SettingCard>
    );
  }
  if (mode === undefined) return null;

  const choices: [string, string][] = [
    ["auto", t("Enregistrer sans demander (par défaut, recommandé)", "Save without asking (default, recommended)")],
    ["ask", t("Me demander avant d'enregistrer", "Ask me before saving")],
  ];

  const choose = async (next: string) => {
    if (next === mode) return;
    const outcome = await change(next, (api) => postSetting(api, "/settings/save-mode", { mode: next }));
    if (outcome === undefined) return;
    if (outcome) setToast(failureText(outcome.failure, t("Échec de la mise à jour.", "The update failed.")));
    else if (next === "auto") setToast(t("Vos IA enregistrent désormais sans demander.", "Your AIs now save without asking."));
    else setToast(t("Vos IA vous demanderont avant d'enregistrer.", "Your AIs will ask you before saving."));
  };

  return (
    <SettingCard
      title={title}
      busy={saving}
      desc={t(
        "Choisissez comment vos IA connectées enregistrent ce que vous leur racontez. Par défaut, elles enregistrent sans demander et vous disent en une ligne ce qu'elles ont gardé : vous pouvez le supprimer à tout moment dans Souvenirs. Si vous avez collé les instructions Vorlo dans votre IA, recopiez-les après un changement (Connecter une IA).",
        "Choose how your connected AIs save what you tell them. By default, they save without asking and tell you in one line what they kept: you can delete it at any time in Memories. If you pasted the Vorlo instructions into your AI, copy them again after a change (Connect an AI).",
      )}
    >
      <RadioGroup label={title}>
        {choices.map(([value, label]) => (
          <label key={value} className="set-check set-check--strong">
            <input type="radio" name="save-mode" checked={mode === value} onChange={() => choose(value)} />
            {label}
          </label>
        ))}
      </RadioGroup>
    </SettingCard>
  );
}
