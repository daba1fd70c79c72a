import { useEffect, useState } from "react";
import { autostartGet, autostartSet, inShell } from "../../api/bridge";
import { useAppText } from "../../i18n/AppLang";
import { SettingCard } from "./SettingCard";
import { useSaveQueue } from "./useSaveQueue";

/**
 * Start at login, the shell's own setting; nothing outside the shell. The box holds what the
 * shell read back; while the shell is asked it shows what the user asked for.
 */
export function AutostartCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const [enabled, setEnabled] = useState<boolean>();
  const [requested, setRequested] = useState<boolean>();
  const queue = useSaveQueue();

  useEffect(() => {
    if (inShell()) autostartGet().then(setEnabled, () => {});
  }, []);

  if (!inShell() || enabled === undefined) return null;

  const change = (next: boolean) => {
    setRequested(next);
    void queue.run(async () => {
      try {
        setEnabled(await autostartSet(next));
      } catch {
        setToast(t("Le réglage n'a pas pu être enregistré.", "The setting could not be saved."));
      }
      if (!queue.hasWaiting()) setRequested(undefined);
    });
  };

  return (
    <SettingCard
      title={t("Lancer Vorlo à l'ouverture de la session", "Start Vorlo when I log in")}
      desc={t(
        "Vos IA trouvent la mémoire sans que vous ayez à ouvrir l'application. Elle démarre dans la barre système, sans fenêtre.",
        "Your AIs find the memory without you opening the app. It starts in the system tray, with no window.",
      )}
      busy={queue.saving}
    >
      <label className="set-check">
        <input type="checkbox" checked={requested ?? enabled} onChange={(e) => change(e.target.checked)} />
        {t("Démarrer automatiquement", "Start automatically")}
      </label>
    </SettingCard>
  );
}
