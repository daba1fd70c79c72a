import type { Api } from "../../api/client";
import { useAppText } from "../../i18n/AppLang";
import { SettingCard } from "./SettingCard";
import { failureText, getSetting, postSetting } from "./settingRequests";
import { useSetting } from "./useSetting";

const PATH = "/settings/memory-upkeep";
const loadEnabled = async (api: Api) => (await getSetting<{ enabled?: boolean }>(api, PATH))?.enabled === true;

/** The daily upkeep switch; hidden until loaded and after a failed load. */
export function UpkeepCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { value: enabled, saving, change } = useSetting<boolean>(loadEnabled);
  if (enabled === undefined) return null;

  const toggle = async (next: boolean) => {
    const outcome = await change(next, (api) => postSetting(api, PATH, { enabled: next }));
    if (outcome === undefined) return;
    if (outcome) setToast(failureText(outcome.failure, t("Échec de la mise à jour.", "The update failed.")));
    else if (next) setToast(t("Entretien automatique activé.", "Automatic upkeep activated."));
    else setToast(t("Entretien automatique désactivé.", "Automatic upkeep disabled."));
  };

  return (
    <SettingCard
      title={t("Entretien automatique de la mémoire", "Automatic memory upkeep")}
      busy={saving}
      desc={t(
        "Désactivé par défaut. Une fois par jour, Vorlo relie entre eux les souvenirs qui parlent du même sujet (votre graphe se construit tout seul) et repère les doublons, sans rien fusionner ni supprimer. Tout se fait sur nos serveurs, sans IA externe. Si l'étiquetage par IA ci-dessous est aussi activé, il résume en plus les souvenirs proches d'un même projet : les originaux sont archivés, jamais supprimés.",
        "Disabled by default. Once a day, Vorlo links memories about the same topic (your graph builds itself) and spots duplicates, without merging or deleting anything. Everything runs on our servers, with no external AI. If AI tagging below is also activated, it also summarises related memories within a project: the originals are archived, never deleted.",
      )}
    >
      <label className="set-check set-check--strong">
        <input type="checkbox" checked={enabled} onChange={(e) => toggle(e.target.checked)} />
        {t("Activer l'entretien automatique", "Activate automatic upkeep")}
      </label>
    </SettingCard>
  );
}
