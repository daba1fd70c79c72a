import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { ApiError } from "../api/client";
import { copyText } from "../api/bridge";
import { importMemories } from "../api/requests";
import { useApi } from "../api/StorageMode";
import { pickLang } from "../i18n/lang";
import { useAppLang, useAppText } from "../i18n/AppLang";
import { Button, cx } from "../kit";
import { IMPORT_MESSAGES, IMPORT_NOTES, type ImportTab } from "./importTexts";
import { parsePastedList } from "./pastedList";
import "./importExport.css";

export const COPIED_MS = 2000;

/** Brings in what an assistant already knows: a message to give it, and its pasted reply. */
export function ImportCard({ onImported }: { onImported?: (imported: number) => void }) {
  const t = useAppText();
  const api = useApi();
  const { lang } = useAppLang();
  const [tab, setTab] = useState<ImportTab>("connectee");
  const [copied, setCopied] = useState(false);
  const [pasted, setPasted] = useState("");
  const [importing, setImporting] = useState(false);
  const [statusText, setStatusText] = useState("");
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const ids = useId();
  const tabId = (value: ImportTab) => `${ids}-tab-${value}`;
  const panelId = `${ids}-panel`;
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const message = pickLang(IMPORT_MESSAGES[tab], lang);

  const copy = async () => {
    if (!(await copyText(message))) return;
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const runImport = async () => {
    if (importing) return;
    const items = parsePastedList(pasted);
    if (!items) {
      setStatusText(
        t(
          "Je ne trouve pas de liste lisible : recopiez toute la réponse de votre IA.",
          "I can't find a readable list: paste the whole reply from your AI.",
        ),
      );
      return;
    }
    setImporting(true);
    setStatusText("");
    try {
      const reply = ((await importMemories(api, items, false)) ?? {}) as { imported?: number; skipped?: number };
      const { imported, skipped } = reply;
      const more = skipped != null && skipped !== 0;
      setStatusText(
        t(
          `${imported} souvenir(s) importé(s)${more ? `, ${skipped} déjà présent(s)` : ""}.`,
          `${imported} memory(ies) imported${more ? `, ${skipped} already present` : ""}.`,
        ),
      );
      setPasted("");
      onImported?.(imported as number);
    } catch (failure) {
      setStatusText(failure instanceof ApiError ? failure.message : t("Échec de l'import.", "Import failed."));
    } finally {
      setImporting(false);
    }
  };

  const tabs: [ImportTab, string][] = [
    ["connectee", t("IA connectée à Vorlo", "AI connected to Vorlo")],
    ["liste", t("IA non connectée", "AI not connected")],
  ];

  /** Arrow keys, Home and End move between the tabs and choose the one they reach. */
  const onTabKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const at = tabs.findIndex(([value]) => value === tab);
    const last = tabs.length - 1;
    const to = { ArrowRight: at === last ? 0 : at + 1, ArrowLeft: at === 0 ? last : at - 1, Home: 0, End: last }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    const [value] = tabs[to];
    setTab(value);
    document.getElementById(tabId(value))?.focus();
  };

  return (
    <div className="k-card ins-card">
      <p className="pl-label">{t("Importez ce que vos IA savent déjà", "Import what your AIs already know")}</p>
      <h2 className="set-card-title ins-title">{t("Partez avec une mémoire déjà remplie.", "Start out with a memory that's already full.")}</h2>
      <p className="set-card-text">
        {t(
          "Vos IA vous connaissent déjà un peu. Donnez-leur ce message : elles relisent leur propre mémoire et vos conversations passées, et tout arrive dans Vorlo.",
          "Your AIs already know a bit about you. Give them this message: they'll reread their own memory and your past conversations, and everything lands in Vorlo.",
        )}
      </p>
      <div
        className="ob-ai-tabs"
        role="tablist"
        aria-label={t("Votre IA est-elle connectée à Vorlo ?", "Is your AI connected to Vorlo?")}
        onKeyDown={onTabKey}
      >
        {tabs.map(([value, label]) => (
          <button
            key={value}
            id={tabId(value)}
            type="button"
            role="tab"
            aria-selected={tab === value}
            aria-controls={panelId}
            tabIndex={tab === value ? 0 : -1}
            className={cx("ob-ai-tab", tab === value && "is-on")}
            onClick={() => setTab(value)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="ins-panel" role="tabpanel" id={panelId} aria-labelledby={tabId(tab)}>
        <p className="set-card-text ins-flush">
          {tab === "connectee"
            ? t(
                "Collez ce message dans une nouvelle conversation : votre IA enregistre elle-même chaque fait dans Vorlo.",
                "Paste this message into a new conversation: your AI saves each fact into Vorlo by itself.",
              )
            : t("Collez ce message dans votre IA, puis recopiez sa réponse ci-dessous.", "Paste this message into your AI, then copy its reply below.")}
        </p>
        <div className="ins-actions">
          <Button variant="primary" onClick={copy}>
            {copied ? t("Copié", "Copied") : t("Copier le message", "Copy the message")}
          </Button>
        </div>
        <pre className="ins-prompt" tabIndex={0} aria-label={t("Le message à donner à votre IA", "The message to give your AI")}>
          {message}
        </pre>
        {tab === "liste" && (
          <div className="imp-colle">
            <textarea
              className="k-input imp-zone"
              rows={5}
              value={pasted}
              onChange={(e) => setPasted(e.target.value)}
              placeholder={t(
                "Collez ici la réponse de votre IA (la liste entre crochets [ … ])",
                "Paste your AI's reply here (the list between brackets [ … ])",
              )}
            />
            <div className="ins-actions">
              <Button variant="primary" disabled={importing || pasted.trim() === ""} onClick={runImport}>
                {importing ? t("Import…", "Importing…") : t("Importer dans Vorlo", "Import into Vorlo")}
              </Button>
            </div>
          </div>
        )}
      </div>
      {statusText && (
        <p className="set-card-text ins-flush" role="status">
          {statusText}
        </p>
      )}
      <p className="pl-label ins-where-label">{t("Selon votre IA", "Depending on your AI")}</p>
      <ul className="ins-where">
        {IMPORT_NOTES.map(({ name, note }) => (
          <li key={name.en}>
            <b>{pickLang(name, lang)}</b>
            <span>{pickLang(note, lang)}</span>
          </li>
        ))}
      </ul>
      <p className="set-card-text ins-note">
        {t(
          "Import terminé ? Recoupez la mémoire de Claude et de ChatGPT : Vorlo prend le relais, sinon elle lui fait concurrence.",
          "Import done? Turn Claude's and ChatGPT's memory back off: Vorlo takes over, otherwise it competes with it.",
        )}
      </p>
    </div>
  );
}
