import { useRef, useState, type ChangeEvent } from "react";
import { ApiError } from "../api/client";
import { importMemories } from "../api/requests";
import { useApi } from "../api/StorageMode";
import { useAppText } from "../i18n/AppLang";
import { Button } from "../kit";
import { SettingCard } from "../screens/settings/SettingCard";
import { exportToDownload } from "./exportFile";

export const DATA_EXPORT_PREFIX = "vorlo-memory-export-";

interface ImportReply {
  imported?: number;
  skipped?: number;
  errors?: number;
}

/** A file's memories: the value itself when it is a list, else its `memories` list. */
export function fileMemories(value: unknown): unknown[] | null {
  if (Array.isArray(value)) return value;
  if (value !== null && typeof value === "object") {
    const memories = (value as { memories?: unknown }).memories;
    if (Array.isArray(memories)) return memories;
  }
  return null;
}

/** The file's text, read by the platform in the background. */
function readText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file);
  });
}

/** Backup and restore of every memory as a JSON file. */
export function DataCard({ setToast, now }: { setToast: (text: string) => void; now?: () => Date }) {
  const t = useAppText();
  const api = useApi();
  const [exporting, setExporting] = useState(false);
  const [importing, setImporting] = useState(false);
  const [overwrite, setOverwrite] = useState(false);
  const [result, setResult] = useState("");
  const picker = useRef<HTMLInputElement>(null);

  const runExport = async () => {
    if (exporting) return;
    setExporting(true);
    setResult("");
    try {
      const { count, name, path } = await exportToDownload(api, DATA_EXPORT_PREFIX, now);
      setResult(
        path
          ? t(`${count} souvenir(s) exporté(s) : ${path}`, `${count} memory/memories exported: ${path}`)
          : t(`${count} souvenir(s) exporté(s) dans «\u00a0${name}\u00a0».`, `${count} memory/memories exported to “${name}”.`),
      );
    } catch (failure) {
      setToast(failure instanceof ApiError ? failure.message : t("Échec de l'export.", "Export failed."));
    } finally {
      setExporting(false);
    }
  };

  const onFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    const overwriting = overwrite;
    const question = overwriting
      ? t(
          "Importer ce fichier et ÉCRASER les souvenirs existants portant le même identifiant ?",
          "Import this file and OVERWRITE existing memories with the same ID?",
        )
      : t("Importer les souvenirs de ce fichier ?", "Import the memories from this file?");
    if (!window.confirm(question)) return;

    let text: string;
    try {
      text = await readText(file);
    } catch {
      setToast(t("Impossible de lire le fichier.", "Couldn't read the file."));
      return;
    }
    setImporting(true);
    setResult("");
    try {
      const data = fileMemories(JSON.parse(text));
      if (!data) throw new Error(t("Format de fichier invalide.", "Invalid file format."));
      const reply = ((await importMemories(api, data, overwriting)) ?? {}) as ImportReply;
      setResult(
        t(
          `Import terminé : ${reply.imported} importé(s), ${reply.skipped} ignoré(s), ${reply.errors} erreur(s).`,
          `Import complete: ${reply.imported} imported, ${reply.skipped} skipped, ${reply.errors} error(s).`,
        ),
      );
    } catch (failure) {
      setToast(failure instanceof Error ? failure.message : t("Échec de l'import.", "Import failed."));
    } finally {
      setImporting(false);
    }
  };

  return (
    <SettingCard title={t("Données", "Data")} desc={t("Sauvegardez ou restaurez vos souvenirs au format JSON.", "Back up or restore your memories as JSON.")}>
      <div className="pl-row">
        <Button variant="secondary" disabled={exporting} onClick={runExport}>
          {exporting ? t("Export…", "Exporting…") : t("Exporter (JSON)", "Export (JSON)")}
        </Button>
        <Button variant="ghost" disabled={importing} onClick={() => picker.current?.click()}>
          {importing ? t("Import…", "Importing…") : t("Importer un fichier", "Import a file")}
        </Button>
        <input ref={picker} type="file" accept=".json,application/json" hidden onChange={onFile} data-testid="data-file" />
      </div>
      <label className="set-check">
        <input type="checkbox" checked={overwrite} onChange={(e) => setOverwrite(e.target.checked)} />
        {t("Écraser les souvenirs existants (même identifiant)", "Overwrite existing memories (same ID)")}
      </label>
      {result && <p className="set-card-text set-result">{result}</p>}
    </SettingCard>
  );
}
