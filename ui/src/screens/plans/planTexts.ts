// Texts of plans, phases, steps, actors, events and amendments, in French or English.
import { pickLang, type Label } from "../../i18n/lang";
import type { Operation, Phase, PlanEvent, PlanStepData, PlanSummary, Verdict } from "./planTypes";

export const PLAN_STATUS: Record<string, Label> = {
  draft: { fr: "Brouillon à valider", en: "Draft to approve" },
  active: { fr: "En cours", en: "In progress" },
  done: { fr: "Terminé", en: "Done" },
  abandoned: { fr: "Abandonné", en: "Abandoned" },
};

export const PHASE_STATUS: Record<string, Label> = {
  validated: { fr: "Validée", en: "Approved" },
  awaiting_validation: { fr: "À valider", en: "To approve" },
  open: { fr: "En cours", en: "In progress" },
  pending: { fr: "À venir", en: "Upcoming" },
};

export const STEP_STATUS: Record<string, Label> = {
  todo: { fr: "À faire", en: "To do" },
  in_progress: { fr: "En cours", en: "In progress" },
  closed: { fr: "Close", en: "Closed" },
  paused: { fr: "En pause", en: "Paused" },
};

/** The label of a status in its table, or the status text itself. */
export function statusLabel(table: Record<string, Label>, status: string, lang: string): string {
  return Object.hasOwn(table, status) ? pickLang(table[status], lang) : status;
}

const fr = (lang: string) => lang === "fr";

/** A quoted value: «\u00a0value\u00a0» in French, "value" in English. */
export function quoted(value: string, lang: string): string {
  return fr(lang) ? `«\u00a0${value}\u00a0»` : `"${value}"`;
}

export function actorLabel(actor: string, lang: string): string {
  if (actor === "user") return fr(lang) ? "Vous" : "You";
  if (actor.startsWith("ai:")) return `${fr(lang) ? "IA" : "AI"} · ${actor.slice(3)}`;
  if (actor.startsWith("runner:")) return `${fr(lang) ? "Exécutant" : "Executor"} · ${actor.slice(7)}`;
  return actor;
}

export function viaLabel(via: string, lang: string): string {
  if (via === "dashboard") return fr(lang) ? "depuis le tableau de bord" : "from the dashboard";
  if (via.startsWith("ai:")) return `${fr(lang) ? "depuis l'IA" : "from the AI"} · ${via.slice(3)}`;
  return "";
}

const dateFormats = new Map<string, [Intl.DateTimeFormat, Intl.DateTimeFormat]>();

function formatsFor(lang: string): [Intl.DateTimeFormat, Intl.DateTimeFormat] {
  const locale = fr(lang) ? "fr-FR" : "en-GB";
  let formats = dateFormats.get(locale);
  if (!formats) {
    formats = [
      new Intl.DateTimeFormat(locale, { dateStyle: "medium" }),
      new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }),
    ];
    dateFormats.set(locale, formats);
  }
  return formats;
}

/** "1 avr. 2026, 01:30" / "1 Apr 2026, 01:30" in this computer's time zone; "" when missing or unreadable. */
export function planDate(text: string | null | undefined, lang: string): string {
  if (!text) return "";
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return "";
  const [day, time] = formatsFor(lang);
  return `${day.format(date)}, ${time.format(date)}`;
}

/** The card's waiting marks, in order. */
export function waitingMarks(plan: PlanSummary, lang: string): string[] {
  const marks: string[] = [];
  if (plan.status === "draft") marks.push(fr(lang) ? "Plan à valider" : "Plan to approve");
  const phase = plan.awaiting_validation;
  if (phase) marks.push(fr(lang) ? `Phase ${phase} à valider` : `Phase ${phase} to approve`);
  const pending = plan.pending_amendments;
  if (pending > 0) {
    if (pending === 1) marks.push(fr(lang) ? "1 avenant en attente" : "1 amendment pending");
    else marks.push(fr(lang) ? `${pending} avenants en attente` : `${pending} amendments pending`);
  }
  return marks;
}

function stepTitle(stepId: string | null | undefined, phases: Phase[]): string {
  if (!stepId) return "";
  for (const phase of phases) {
    const step = phase.steps.find((s) => s.step_id === stepId);
    if (step) return step.title;
  }
  return "";
}

function withTitle(frText: string, enText: string, title: string, lang: string): string {
  const base = fr(lang) ? frText : enText;
  if (title === "") return base;
  return fr(lang) ? `${base} : ${quoted(title, lang)}` : `${base}: ${quoted(title, lang)}`;
}

/** The history text of an event kind; null for the kinds the history leaves out. */
export function eventText(event: PlanEvent, phases: Phase[], lang: string): string | null {
  const l = (frText: string, enText: string) => (fr(lang) ? frText : enText);
  const title = () => stepTitle(event.step_id, phases);
  switch (event.kind) {
    case "plan_created":
      return l("Plan créé", "Plan created");
    case "plan_validated":
      return l("Plan validé", "Plan approved");
    case "plan_abandoned":
      return l("Plan abandonné", "Plan abandoned");
    case "plan_completed":
      return l("Plan terminé", "Plan completed");
    case "step_closed":
      return withTitle("Étape close", "Step closed", title(), lang);
    case "phase_completed":
      return l(`Phase ${event.phase} terminée`, `Phase ${event.phase} completed`);
    case "phase_validated":
      return l(`Phase ${event.phase} validée`, `Phase ${event.phase} approved`);
    case "phase_rejected":
      return l(`Phase ${event.phase} refusée`, `Phase ${event.phase} rejected`);
    case "amendment_proposed":
      return l("Avenant proposé", "Amendment proposed");
    case "amendment_accepted":
      return l(`Avenant accepté, version ${event.version}`, `Amendment approved, version ${event.version}`);
    case "amendment_rejected":
      return l("Avenant refusé", "Amendment rejected");
    case "run_started":
      return l("Exécution automatique lancée", "Automatic run started");
    case "run_stopped":
      return l("Exécution automatique arrêtée", "Automatic run stopped");
    case "step_paused":
      return withTitle("Étape mise en pause", "Step paused", title(), lang);
    case "step_resumed":
      return withTitle("Étape reprise", "Step resumed", title(), lang);
    case "closure_memory":
      return null;
    default:
      return event.kind;
  }
}

const COMMENTLESS_KINDS = ["run_stopped", "step_paused"];

/** One history line: the event text, who did it and from where, and its comment; null when left out. */
export function eventLine(event: PlanEvent, phases: Phase[], lang: string): string | null {
  const text = eventText(event, phases, lang);
  if (text === null) return null;
  const actor = actorLabel(event.actor ?? "", lang);
  const via = viaLabel(event.via ?? "", lang);
  const who = via !== "" ? `${actor}, ${via}` : actor;
  const comment = event.comment && !COMMENTLESS_KINDS.includes(event.kind) ? quoted(event.comment, lang) : "";
  return [text, who, comment].filter((part) => part !== "").join(" · ");
}

/** What an amendment operation does to the plan. */
export function operationText(operation: Operation, lang: string): string {
  const target = operation.target_title;
  if (operation.step_id && (target === undefined || target === null)) {
    if (operation.op === "remove")
      return fr(lang) ? "Retirer une étape qui n'est plus dans le plan" : "Remove a step no longer in the plan";
    return fr(lang) ? "Changer une étape qui n'est plus dans le plan" : "Change a step no longer in the plan";
  }
  const newTitle = quoted(operation.step?.title ?? "", lang);
  const oldTitle = quoted(target ?? "", lang);
  switch (operation.op) {
    case "add":
      return fr(lang) ? `Ajouter ${newTitle} en phase ${operation.phase}` : `Add ${newTitle} to phase ${operation.phase}`;
    case "remove":
      return fr(lang) ? `Retirer ${oldTitle}` : `Remove ${oldTitle}`;
    case "modify":
      return fr(lang) ? `Remplacer ${oldTitle} par ${newTitle}` : `Replace ${oldTitle} with ${newTitle}`;
    default: {
      const move = fr(lang) ? `Déplacer ${oldTitle} en phase ${operation.phase}` : `Move ${oldTitle} to phase ${operation.phase}`;
      const position = operation.position;
      return position === undefined || position === null ? move : `${move}, position ${position}`;
    }
  }
}

/** " · vérifié par {judge} ({m}/{c} critères remplis)", or "" without a verdict. */
export function verdictText(verdict: Verdict | null | undefined, lang: string): string {
  if (!verdict) return "";
  const criteria = verdict.criteria ?? [];
  const met = criteria.filter((criterion) => criterion.verdict === "ok").length;
  const judge = verdict.by.startsWith("runner:")
    ? `${fr(lang) ? "l'IA vérificatrice" : "the checker AI"} · ${verdict.by.slice(7)}`
    : actorLabel(verdict.by, lang);
  return fr(lang)
    ? ` · vérifié par ${judge} (${met}/${criteria.length} critères remplis)`
    : ` · checked by ${judge} (${met}/${criteria.length} criteria met)`;
}

/** The proof at a checklist position, or "" when there is none. */
export function proofAt(step: PlanStepData, index: number): string {
  return step.closure?.proofs?.[index] ?? "";
}
