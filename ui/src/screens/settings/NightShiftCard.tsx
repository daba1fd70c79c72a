import type { Api } from "../../api/client";
import { useAppText } from "../../i18n/AppLang";
import { Button, cx } from "../../kit";
import { SettingCard } from "./SettingCard";
import { failureText, getSetting, postSetting } from "./settingRequests";
import { useSetting } from "./useSetting";

const PATH = "/settings/night-shift";
const loadDestructive = async (api: Api) => (await getSetting<{ apply_destructive?: boolean }>(api, PATH))?.apply_destructive === true;

function Item({ name, text, warn, live }: { name: string; text: string; warn?: boolean; live?: boolean }) {
  return (
    <div className={cx("set-item", warn && "is-warn")}>
      <span className={live ? "app-status-dot" : "set-item-dot"} />
      <div>
        <b>{name}</b>
        <span>{text}</span>
      </div>
    </div>
  );
}

/** The nightly job; its destructive mode switches at a press, with no confirmation. */
export function NightShiftCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { value: destructive, saving, change } = useSetting<boolean>(loadDestructive);

  const press = async () => {
    if (destructive === undefined) return;
    const next = !destructive;
    const outcome = await change(next, (api) => postSetting(api, PATH, { apply_destructive: next }));
    if (outcome === undefined) return;
    if (outcome) setToast(failureText(outcome.failure, t("Échec de la mise à jour.", "The update failed.")));
    else if (next) setToast(t("Mode destructif activé.", "Destructive mode activated."));
    else setToast(t("Mode destructif désactivé.", "Destructive mode disabled."));
  };

  const label = saving
    ? "…"
    : destructive
      ? t("Désactiver le mode destructif", "Disable destructive mode")
      : t("Activer le mode destructif", "Activate destructive mode");

  return (
    <SettingCard
      title="Night Shift"
      busy={saving}
      desc={t(
        "Job nocturne qui enrichit automatiquement votre mémoire chaque nuit à 3h : tissage du graphe de liens, consolidation par projet, déduplication et archivage des souvenirs anciens.",
        "Nightly job that automatically enriches your memory every night at 3am: link graph weaving, per-project consolidation, deduplication and archiving of old memories.",
      )}
    >
      <div className="pl-stack">
        <p className="pl-label">{t("Toujours actif", "Always active")}</p>
        <Item live name={t("Tissage du graphe", "Graph weaving")} text={t("Crée des liens entre les souvenirs sémantiquement proches.", "Creates links between semantically close memories.")} />
        <Item
          live
          name={t("Consolidation", "Consolidation")}
          text={t("Résume les souvenirs similaires d'un même projet (archive les originaux).", "Summarises similar memories within the same project (archives the originals).")}
        />
        <p className="pl-label">{t("Mode destructif", "Destructive mode")}</p>
        <Item warn={destructive} name={t("Déduplication", "Deduplication")} text={t("Fusionne les doublons détectés. Irréversible.", "Merges detected duplicates. Irreversible.")} />
        <Item
          warn={destructive}
          name={t("Archivage stale", "Stale archiving")}
          text={t("Archive les souvenirs non consultés depuis 90j. Réversible.", "Archives memories not viewed for 90 days. Reversible.")}
        />
        <Button variant={destructive ? "danger" : "secondary"} className="set-start" disabled={destructive === undefined} onClick={press}>
          {label}
        </Button>
      </div>
    </SettingCard>
  );
}
