import { useCallback } from "react";
import type { Api } from "../../api/client";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { cx, Spinner } from "../../kit";
import { SettingCard } from "./SettingCard";
import { failureText, getRetrieval, postSetting, type Retrieval } from "./settingRequests";
import { useSetting } from "./useSetting";

/** How much memory the assistants get back on a search; the levels are the engine's. */
export function RecallCard({ setToast }: { setToast: (text: string) => void }) {
  const t = useAppText();
  const { lang } = useAppLang();
  // The level texts are the engine's, asked for in the language shown here.
  const load = useCallback((api: Api) => getRetrieval(api, lang), [lang]);
  const { value: retrieval, loadFailed, saving, change } = useSetting<Retrieval>(load);
  const title = t("Puissance du rappel mémoire", "Memory recall strength");

  if (loadFailed) return null;
  if (!retrieval) {
    return (
      <SettingCard title={title} desc={t("Chargement…", "Loading…")}>
        <Spinner />
      </SettingCard>
    );
  }

  const order = Array.isArray(retrieval.order) ? retrieval.order : [];
  const levels = retrieval.levels ?? {};
  const editable = retrieval.editable === true;
  const current = order.includes(retrieval.level) ? retrieval.level : order[0];
  const chosen = levels[retrieval.level];

  const choose = async (level: string) => {
    if (!editable || level === retrieval.level) return;
    const outcome = await change({ ...retrieval, level }, (api) => postSetting(api, "/settings/retrieval", { level }));
    if (outcome) setToast(failureText(outcome.failure, t("Échec de la mise à jour", "The update failed")));
  };

  return (
    <SettingCard
      title={title}
      busy={saving}
      desc={t(
        "Réglez la quantité de contexte que vos IA reçoivent à chaque recherche. Plus c’est élevé, plus les réponses sont riches — mais plus vos conversations consomment de tokens.",
        "Set how much context your AIs get on each search. The higher it is, the richer the answers — but the more tokens your conversations use.",
      )}
    >
      <div className={cx("set-levels", !editable && "is-locked")}>
        {order.map((key) => {
          const on = key === current;
          return (
            <button
              key={key}
              type="button"
              className={cx("set-level", on && "is-on")}
              title={levels[key]?.desc}
              aria-pressed={on}
              disabled={!editable}
              onClick={() => choose(key)}
            >
              <span className="set-level-name">{levels[key]?.label || key}</span>
              <span className="set-level-tok">{levels[key]?.tokens}</span>
            </button>
          );
        })}
      </div>
      {chosen && (
        <p className="set-card-text">
          <span className="set-strong">{chosen.label || retrieval.level}</span> — {chosen.desc}{" "}
          <span className="pl-dim">{t(`(≈ ${chosen.tokens} tokens / recherche)`, `(≈ ${chosen.tokens} tokens / search)`)}</span>
        </p>
      )}
    </SettingCard>
  );
}
