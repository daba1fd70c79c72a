// The text a failed sign-in request shows to the user.
import { ApiError } from "../../api/client";
import type { TextFn } from "../../i18n/AppLang";

const MESSAGE_TEXTS: [string[], string, string][] = [
  [["cloud_unreachable"], "Vorlo Cloud ne répond pas. Vérifiez votre connexion à Internet.", "Vorlo Cloud isn't answering. Check your Internet connection."],
  [["Invalid credentials"], "Identifiant ou mot de passe incorrect.", "Wrong username or password."],
  [
    ["email_not_verified"],
    "Confirmez d'abord votre adresse e-mail avec le lien reçu, puis reconnectez-vous.",
    "Confirm your e-mail address with the link you received first, then sign in again.",
  ],
  [["Code 2FA invalide.", "Code incorrect."], "Code incorrect.", "Wrong code."],
  [
    ["no_pending_login", "Code expiré ou invalide.", "Trop de tentatives, reconnectez-vous."],
    "Ce code n'est plus valable. Reconnectez-vous.",
    "This code is no longer valid. Sign in again.",
  ],
  [["Compte désactivé."], "Ce compte est désactivé.", "This account is disabled."],
];

export function loginErrorText(error: unknown, t: TextFn): string {
  if (!(error instanceof ApiError)) {
    return t("Le moteur ne répond pas. Réessayez dans un instant.", "The engine isn't answering. Try again in a moment.");
  }
  const row = MESSAGE_TEXTS.find(([messages]) => messages.includes(error.message));
  if (row) return t(row[1], row[2]);
  if (error.status === 429) {
    return t("Trop de tentatives. Réessayez dans quelques minutes.", "Too many attempts. Try again in a few minutes.");
  }
  return error.message;
}

/** Failures after which the e-mail code step gives way to the password step again. */
export function endsPendingLogin(error: unknown): boolean {
  return error instanceof ApiError && (error.message === "no_pending_login" || error.message.startsWith("Trop de tentatives"));
}
