import { useEffect, useState } from "react";
import { autostartGet, autostartSet, inShell } from "../../api/bridge";
import { useAppText } from "../../i18n/AppLang";
import { SettingCard } from "./SettingCard";

/** Start at login, the shell's own setting; nothing outside the shell. Not optimistic. */
export function AutostartCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const [enabled, setEnabled] = useState<boolean>();
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (inShell()) autostartGet().then(setEnabled, () => {});
  }, []);

  if (!inShell() || enabled === undefined) return null;

  const change = async (next: boolean) => {
    if (saving) return;
    setSaving(true);
    try {
      setEnabled(await autostartSet(next));
    } catch {
      setToast(t("Le réglage n'a pas pu être enregistré.", "The setting could not be saved."));
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingCard
      title={t("Lancer Vorlo à l'ouverture de la session", "Start Vorlo when I log in")}
      desc={t(
        "Vos IA trouvent la mémoire sans que vous ayez à ouvrir l'application. Elle démarre dans la barre système, sans fenêtre.",
        "Your AIs find the memory without you opening the app. It starts in the system tray, with no window.",
      )}
    >
      <label className="set-check">
        <input type="checkbox" checked={enabled} disabled={saving} onChange={(e) => change(e.target.checked)} />
        {t("Démarrer automatiquement", "Start automatically")}
      </label>
    </SettingCard>
  );
}
