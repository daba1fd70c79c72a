// The engine's plan error codes and the texts the dashboard shows for them.
import { ApiError } from "../../api/client";
import { pickLang, type Label } from "../../i18n/lang";

const STALE_AMENDMENT: Label = {
  fr: "Cet avenant ne s'applique plus au plan actuel. Demandez à votre IA d'en proposer un nouveau.",
  en: "This amendment no longer applies to the current plan. Ask your AI to propose a new one.",
};

const GENERAL_FAILURE: Label = {
  fr: "L'action n'a pas abouti. Réessayez dans un instant.",
  en: "The action didn't go through. Try again in a moment.",
};

export const PLAN_ERRORS: Record<string, Label> = {
  not_found: { fr: "Ce plan n'existe plus.", en: "This plan no longer exists." },
  not_draft: { fr: "Ce plan a déjà été validé.", en: "This plan has already been approved." },
  plan_not_active: { fr: "Ce plan n'est plus en cours.", en: "This plan is no longer in progress." },
  plan_closed: { fr: "Ce plan est déjà terminé ou abandonné.", en: "This plan is already completed or abandoned." },
  wrong_phase: {
    fr: "Seule la phase ouverte peut être validée. L'écran vient d'être mis à jour.",
    en: "Only the open phase can be approved. The screen has just been refreshed.",
  },
  phase_not_complete: {
    fr: "Cette phase a encore des étapes à clore. L'écran vient d'être mis à jour.",
    en: "This phase still has steps to close. The screen has just been refreshed.",
  },
  unknown_amendment: { fr: "Cet avenant n'existe plus.", en: "This amendment no longer exists." },
  amendment_decided: { fr: "Cet avenant a déjà été tranché.", en: "This amendment has already been decided." },
  step_closed: {
    fr: "Une étape visée par cet avenant vient d'être close, il ne peut plus s'appliquer. Demandez à votre IA d'en proposer un nouveau.",
    en: "A step targeted by this amendment has just been closed, so it can no longer apply. Ask your AI to propose a new one.",
  },
  unknown_step: STALE_AMENDMENT,
  duplicate_target: STALE_AMENDMENT,
  invalid_phase: STALE_AMENDMENT,
  phase_validated: STALE_AMENDMENT,
  empty_phase: STALE_AMENDMENT,
  too_many_steps: STALE_AMENDMENT,
  sensitive_content: {
    fr: "Votre commentaire semble contenir une donnée sensible (carte, clé, mot de passe). Retirez-la puis réessayez.",
    en: "Your comment seems to contain sensitive data (card, key, password). Remove it and try again.",
  },
  too_long: { fr: "Votre commentaire dépasse 1 000 caractères.", en: "Your comment is over 1,000 characters." },
  plans_unavailable: {
    fr: "Le suivi n'est pas encore activé sur votre compte.",
    en: "Plans aren't enabled on your account yet.",
  },
};

/** The text of a code in the language, or the general text for any other code. */
export function planErrorText(code: string, lang: string): string {
  const label = Object.hasOwn(PLAN_ERRORS, code) ? PLAN_ERRORS[code] : GENERAL_FAILURE;
  return pickLang(label, lang);
}

/** The code a failed plan request carries: the ApiError's message, else nothing. */
export function failureCode(failure: unknown): string {
  return failure instanceof ApiError ? failure.message : "";
}

export function failureText(failure: unknown, lang: string): string {
  return planErrorText(failureCode(failure), lang);
}
