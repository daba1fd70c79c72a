import { useEffect, useRef, useState, type MouseEvent } from "react";
import { copyText, openExternal } from "../../api/bridge";
import type { Api } from "../../api/client";
import { getSaveMode } from "../../api/requests";
import { useRequest } from "../../api/useRequest";
import { AI_SETTINGS_URLS, SITE_URL } from "../../api/settings";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, Card } from "../../kit";
import { guideLang, instructionsText, SETUP_GUIDE, type SaveMode } from "../../memory/setupGuide";

/** How long the copy button reads "Copied". */
export const COPIED_MS = 2_000;

/** The assistants' save mode; anything but "ask" reads as "auto". */
const loadSaveMode = async (api: Api): Promise<SaveMode> =>
  ((await getSaveMode(api)) as { mode?: unknown } | null)?.mode === "ask" ? "ask" : "auto";

export function InstructionsCard({ onDone }: { onDone?: () => void }) {
  const t = useAppText();
  const { lang } = useAppLang();
  const mode = useRequest(loadSaveMode).data ?? "auto";
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    if (!(await copyText(instructionsText(lang, mode)))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const ask = mode === "ask";
  // On the maker's site: a page-relative address would stay inside the shell's own pages.
  const whyUrl = `${SITE_URL}/${lang === "fr" ? "fr" : "en"}/connect/#memoire-principale`;
  const openWhy = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    openExternal(whyUrl);
  };
  return (
    <Card className="hm-instr">
      <p className="hm-instr-label">{t("Rendez votre IA automatique", "Make your AI automatic")}</p>
      <h2 className="hm-instr-title">
        {t("Collez ces instructions dans votre IA, une seule fois.", "Paste these instructions into your AI, just once.")}
      </h2>
      <p className="hm-instr-lead">
        {t(
          "Le connecteur donne l'accès. Ces instructions font que votre IA s'en sert d'elle-même :",
          "The connector gives access. These instructions make your AI use it on its own:",
        )}{" "}
        {t("elle consulte Vorlo avant de répondre et ", "it checks Vorlo before answering and ")}
        {ask
          ? t(
              "vous demande avant d'enregistrer, comme vous l'avez choisi dans les Réglages.",
              "asks you before saving, as you chose in Settings.",
            )
          : t(
              "enregistre ce que vous lui racontez sans vous demander «\u00a0voulez-vous que je l'enregistre ?\u00a0» (réglage par défaut, modifiable dans les Réglages).",
              "saves what you tell it without asking “do you want me to save this?” (default setting, changeable in Settings).",
            )}
      </p>
      <div className="hm-instr-buttons">
        <Button variant="primary" onClick={() => void copy()}>
          {copied ? t("Copié", "Copied") : t("Copier les instructions", "Copy the instructions")}
        </Button>
        {onDone && <Button onClick={onDone}>{t("C'est fait", "Done")}</Button>}
      </div>
      <p className="hm-instr-label">{t("Où les coller", "Where to paste them")}</p>
      <div className="hm-guides">
        {SETUP_GUIDE[guideLang(lang)].guides.map((guide) => {
          const url = AI_SETTINGS_URLS[guide.id];
          return (
            <div key={guide.id} className="hm-guide">
              <strong>{guide.name}</strong>
              <span className="hm-guide-place">{guide.promptTitle}</span>
              {url ? (
                <a className="hm-guide-link" href={url} target="_blank" rel="noopener noreferrer">
                  {t(`Ouvrir ${guide.name} ↗`, `Open ${guide.name} ↗`)}
                </a>
              ) : (
                <span />
              )}
            </div>
          );
        })}
      </div>
      <p className="hm-instr-note">
        {t("Commencez un message par ## et rien n'en sera enregistré.", "Start a message with ## and nothing from it will be saved.")}
      </p>
      <p className="hm-instr-note">
        {t(
          "Coupez aussi la mémoire propre de votre IA : elle se périme et fait concurrence à Vorlo. Claude : dans ses paramètres, tapez «\u00a0mémoire\u00a0» dans la recherche. ChatGPT : Paramètres → Personnalisation → Mémoire.",
          "Also turn off your AI’s own memory: it goes out of date and competes with Vorlo. Claude: in its settings, search for “memory”. ChatGPT: Settings → Personalization → Memory.",
        )}{" "}
        <a className="hm-instr-why" href={whyUrl} target="_blank" rel="noopener noreferrer" onClick={openWhy}>
          {t("Pourquoi ?", "Why?")}
        </a>
      </p>
    </Card>
  );
}
