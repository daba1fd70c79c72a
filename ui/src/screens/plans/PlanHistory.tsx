import { useAppLang, useAppText } from "../../i18n/AppLang";
import { eventLine, planDate } from "./planTexts";
import type { Phase, PlanEvent, PlanVersion } from "./planTypes";

function HistoryLine({ text, date }: { text: string; date: string }) {
  return (
    <li className="pl-history-line pl-text">
      {text}
      {date !== "" && <span className="pl-dim">{` · ${date}`}</span>}
    </li>
  );
}

/** The versions in the engine's order, then the events newest first. */
export function PlanHistory({ versions, events, phases }: { versions: PlanVersion[]; events: PlanEvent[]; phases: Phase[] }) {
  const t = useAppText();
  const { lang } = useAppLang();
  const eventLines = [...events]
    .reverse()
    .map((event) => ({ line: eventLine(event, phases, lang), date: planDate(event.at, lang) }))
    .filter((entry): entry is { line: string; date: string } => entry.line !== null);
  return (
    <ul className="pl-history">
      {versions.map((version, index) => (
        <HistoryLine
          key={`v${index}`}
          text={
            `Version ${version.version} · ` +
            (version.amendment_id
              ? t(`avenant accepté : ${version.justification ?? ""}`, `amendment approved: ${version.justification ?? ""}`)
              : t("plan validé", "plan approved"))
          }
          date={planDate(version.created_at, lang)}
        />
      ))}
      {eventLines.map((entry, index) => (
        <HistoryLine key={`e${index}`} text={entry.line} date={entry.date} />
      ))}
    </ul>
  );
}
