import { describe, expect, it } from "vitest";
import { ApiError } from "../../api/client";
import { failureText, planErrorText } from "./planErrors";

const STALE_FR = "Cet avenant ne s'applique plus au plan actuel. Demandez à votre IA d'en proposer un nouveau.";
const STALE_EN = "This amendment no longer applies to the current plan. Ask your AI to propose a new one.";
const GENERAL_FR = "L'action n'a pas abouti. Réessayez dans un instant.";
const GENERAL_EN = "The action didn't go through. Try again in a moment.";

describe("planErrorText", () => {
  it.each([
    ["not_found", "Ce plan n'existe plus.", "This plan no longer exists."],
    ["not_draft", "Ce plan a déjà été validé.", "This plan has already been approved."],
    ["plan_not_active", "Ce plan n'est plus en cours.", "This plan is no longer in progress."],
    ["plan_closed", "Ce plan est déjà terminé ou abandonné.", "This plan is already completed or abandoned."],
    [
      "wrong_phase",
      "Seule la phase ouverte peut être validée. L'écran vient d'être mis à jour.",
      "Only the open phase can be approved. The screen has just been refreshed.",
    ],
    [
      "phase_not_complete",
      "Cette phase a encore des étapes à clore. L'écran vient d'être mis à jour.",
      "This phase still has steps to close. The screen has just been refreshed.",
    ],
    ["unknown_amendment", "Cet avenant n'existe plus.", "This amendment no longer exists."],
    ["amendment_decided", "Cet avenant a déjà été tranché.", "This amendment has already been decided."],
    [
      "step_closed",
      "Une étape visée par cet avenant vient d'être close, il ne peut plus s'appliquer. Demandez à votre IA d'en proposer un nouveau.",
      "A step targeted by this amendment has just been closed, so it can no longer apply. Ask your AI to propose a new one.",
    ],
    ["unknown_step", STALE_FR, STALE_EN],
    ["duplicate_target", STALE_FR, STALE_EN],
    ["invalid_phase", STALE_FR, STALE_EN],
    ["phase_validated", STALE_FR, STALE_EN],
    ["empty_phase", STALE_FR, STALE_EN],
    ["too_many_steps", STALE_FR, STALE_EN],
    [
      "sensitive_content",
      "Votre commentaire semble contenir une donnée sensible (carte, clé, mot de passe). Retirez-la puis réessayez.",
      "Your comment seems to contain sensitive data (card, key, password). Remove it and try again.",
    ],
    ["too_long", "Votre commentaire dépasse 1 000 caractères.", "Your comment is over 1,000 characters."],
    ["plans_unavailable", "Le suivi n'est pas encore activé sur votre compte.", "Plans aren't enabled on your account yet."],
    ["Erreur 502", GENERAL_FR, GENERAL_EN],
    ["", GENERAL_FR, GENERAL_EN],
    ["toString", GENERAL_FR, GENERAL_EN],
    ["not_found ", GENERAL_FR, GENERAL_EN],
  ])("%j", (code, french, english) => {
    expect(planErrorText(code, "fr")).toBe(french);
    expect(planErrorText(code, "en")).toBe(english);
    expect(planErrorText(code, "de")).toBe(english);
  });
});

describe("failureText", () => {
  it("reads the code of an ApiError and gives the general text for anything else", () => {
    expect(failureText(new ApiError(409, "not_draft"), "en")).toBe("This plan has already been approved.");
    expect(failureText(new TypeError("not_draft"), "en")).toBe(GENERAL_EN);
  });
});
