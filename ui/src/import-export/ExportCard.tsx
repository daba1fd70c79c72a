import { useState } from "react";
import { useApi } from "../api/StorageMode";
import { useAppText } from "../i18n/AppLang";
import { Button, Section } from "../kit";
import { exportToDownload } from "./exportFile";
import "./importExport.css";

export const ACCOUNT_EXPORT_PREFIX = "vorlo-export-";

/** The cloud page's export of every memory of the current mode; failures are told in the card. */
export function ExportCard({ cloud }: { cloud?: boolean }) {
  const t = useAppText();
  const api = useApi();
  const [exporting, setExporting] = useState(false);
  const [result, setResult] = useState("");

  const run = async () => {
    if (exporting) return;
    setExporting(true);
    setResult("");
    try {
      const { count, name, path } = await exportToDownload(api, ACCOUNT_EXPORT_PREFIX);
      setResult(
        path
          ? t(`${count} souvenir(s) enregistré(s) : ${path}`, `${count} memory(ies) saved: ${path}`)
          : t(`${count} souvenir(s) exporté(s) dans «\u00a0${name}\u00a0».`, `${count} memory(ies) exported to “${name}”.`),
      );
    } catch (failure) {
      const reason = failure instanceof Error ? failure.message : t("raison inconnue", "unknown reason");
      setResult(t(`L'export a échoué : ${reason}.`, `The export failed: ${reason}.`));
    } finally {
      setExporting(false);
    }
  };

  return (
    <Section
      title={t("Emporter vos souvenirs", "Take your memories with you")}
      lead={
        cloud
          ? t(
              "Un fichier JSON, lisible, avec les souvenirs de ce compte : vous pouvez l'importer dans Vorlo sur cet ordinateur ou le garder en sauvegarde.",
              "A readable JSON file with this account's memories: you can import it into Vorlo on this computer or keep it as a backup.",
            )
          : t(
              "Un fichier JSON, lisible, au même format que l'hébergement : vous le téléchargez, puis vous l'importez là où vous voulez. Rien ne part d'ici sans ce geste.",
              "A readable JSON file, in the same format as the hosted version: you download it, then import it wherever you want. Nothing leaves this machine without that step.",
            )
      }
    >
      <div className="cn-actions">
        <Button variant="secondary" disabled={exporting} onClick={run}>
          {exporting ? t("Export en cours…", "Exporting…") : t("Exporter mes souvenirs", "Export my memories")}
        </Button>
      </div>
      {result && <p className="cl-done">{result}</p>}
    </Section>
  );
}
